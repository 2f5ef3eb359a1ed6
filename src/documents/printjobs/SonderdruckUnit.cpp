#include "documents/printjobs/SonderdruckUnit.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/RechnungsnummerUnit.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <exception>

namespace {

const char* const kZeilenEnde = "\r\n";

int Anzahl(const QString& bedingung)
{
  return ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_Sonderdruck") + bedingung);
}

// Removes the rows of the condition and adds their count with `grund` to the collected text.
bool Entfernen(const QString& bedingung, const char* grund, QString& text)
{
  const int n = Anzahl(bedingung);
  if (n == 0)
    return false;
  ExecSQL(QStringLiteral("DELETE FROM tmp_Sonderdruck") + bedingung);
  text += QString::number(n) + QString::fromUtf8(grund) + QLatin1String(kZeilenEnde);
  return true;
}

// The refusal of the selection for the kind, or the rows taken out with their reasons.
QString Pruefen(noxDruckart art, QString& text, bool& entfernt)
{
  const QString nochNichtGespielt = QStringLiteral(" WHERE TerminBis::date > localtimestamp::date");
  if (art == noxDruckart::Rechnung) {
    if (Anzahl(QStringLiteral(" WHERE ReStatus = 3")) > 0)
      return QStringLiteral(
          "Die Auswahl enthält Einsätze mit ungedrucktem Stonorechnungen\r\nBitte drucken Sie diese zuerst aus");
    if (Anzahl(QStringLiteral(" WHERE ReStatus = 2")) > 0)
      return QStringLiteral("Die Auswahl enthält Einsätze mit bereits gedruckten Rechnungen\r\nDiese müssen per "
                            "Stornorechnung storniert und anschließend ausgedruckt werden.");
    entfernt |= Entfernen(QStringLiteral(" WHERE ReStatus = 1"),
                          " Einsätze für die bereits ungedruckte Rechungen vorliegen.", text);
    entfernt |= Entfernen(nochNichtGespielt, " Einsätze die noch nicht gespielt haben.", text);
    entfernt |=
        Entfernen(QStringLiteral(" WHERE TBStatus IN(0,1,2,3)"), " Einsätze die noch nicht abgerechnet sind.", text);
    return QString();
  }
  if (Anzahl(QStringLiteral(" WHERE ReStatus = 1")) > 0)
    return QStringLiteral(
        "Die Auswahl enthält Einsätze mit ungedruckten Rechnungen\r\nDiese müssen gedruckt oder gelöscht werden.");
  entfernt |= Entfernen(nochNichtGespielt, " Einsätze die noch nicht gespielt haben.", text);
  entfernt |= Entfernen(QStringLiteral(" WHERE ReStatus = 0"), " Einsätze für die keine Rechnungen vorliegen.", text);
  entfernt |= Entfernen(QStringLiteral(" WHERE ReStatus = 3"),
                        " Einsätze für die ungedruckte Stornorechnungen vorliegen.", text);
  return QString();
}

// Numbers every row and queues its document; the caller's transaction rolls all of it back on a
// refusal. The ranges of the whole run are locked first, in the one fixed order, so that two runs
// over other distributor records in another order never wait for each other.
bool Nummerieren(noxDruckart art, const QDate& heute, QString& ablehnung)
{
  struct TZeile
  {
    int EinsatzID, VerleihID, Rechnungsnummer;
    QString TBAnzeige;
  };
  QList<TZeile> zeilen;
  QList<int> verleihe;
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT EinsatzID, VerleihID, COALESCE(Rechnungsnummer, 0), TBAnzeige FROM tmp_Sonderdruck "
                     "ORDER BY TBJahr, TBNr, TBWoche"));
  while (query.next()) {
    zeilen.append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(), query.value(3).toString()});
    verleihe.append(zeilen.last().VerleihID);
  }
  query.finish();
  LockRechnungsnummerRanges(verleihe, heute);
  for (const TZeile& z : std::as_const(zeilen)) {
    int nummer = z.Rechnungsnummer;
    // A cancellation invoice is a document of its own and never reuses the invoice's number.
    if (nummer == 0 || art == noxDruckart::Stornorechnung)
      nummer = GetNextRechnungsnummer(z.VerleihID, heute);
    if (!SetRechnungsnummer(art, z.EinsatzID, nummer, heute, &ablehnung)) {
      // The selection was checked for open invoice documents: one now is another workstation's.
      if (ablehnung.isEmpty())
        ablehnung = QStringLiteral("Für den Einsatz %1 hat inzwischen eine andere Arbeitsstation eine Rechnung "
                                   "erzeugt, die noch nicht gedruckt ist. Es wurden keine Rechnungen erzeugt.")
                        .arg(z.TBAnzeige);
      return false;
    }
  }
  return true;
}

} // namespace

QString SonderdruckAnzahlFehler(int anzahl)
{
  return anzahl > kSonderdruckMaxEinsaetze ? QStringLiteral("Zuviele Einsätze für diesen Vorgang (mehr als 350)")
                                           : QString();
}

int SonderdruckJob(int einsatzID, int tbEmpfaenger, noxDruckart art, int tbVersandart, bool spool, bool& neu)
{
  neu = false;
  // A temporary job of another session's immediate print is not this session's to reuse.
  const int vorhanden = ExecSQLInt(
      QStringLiteral(
          "SELECT COALESCE(min(TBDruckID), 0) FROM TBDruck WHERE Datum IS NULL AND Temp = 0 AND EinsatzID = ? "
          "AND TBEmpfaenger = ? AND Art = ?"),
      {einsatzID, tbEmpfaenger, static_cast<int>(art)});
  if (vorhanden > 0)
    return vorhanden;
  int id = 0;
  RunStep([&] {
    TTransactionScope scope(*noxGlobals);
    QSqlQuery eingefuegt = noxGlobals->Run(
        QStringLiteral("INSERT INTO TBDruck (Datum, EinsatzID, TBEmpfaenger, Art, TBVersandart, Drucktext, Temp) "
                       "VALUES (NULL, ?, ?, ?, ?, '', ?) RETURNING TBDruckID"),
        {einsatzID, tbEmpfaenger, static_cast<int>(art), tbVersandart, spool ? 0 : 1});
    const int eingefuegtID = eingefuegt.next() ? eingefuegt.value(0).toInt() : 0;
    eingefuegt.finish();
    scope.Commit();
    // the key counts only once it is committed
    id = eingefuegtID;
    neu = id > 0;
  });
  return id;
}

void SonderdruckJobLoeschen(int tbDruckID)
{
  ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID = ? AND Temp = 1"), {tbDruckID});
}

bool CreateSonderdruckRechnungenTempTable(const QString& aSqlwhere, noxDruckart aArt)
{
  QString text = QStringLiteral("Ihre Auswahl enthält:\r\n");
  QDate heute;
  QString ablehnung;
  bool entfernt = false;
  if (!RunStep([&] {
        heute = GetServerDate();
        BuildTempTable(QStringLiteral("#Sonderdruck"),
                       QStringLiteral("SELECT EinsatzID, VerleihID, TBJahr, TBNr, TBWoche, ReStatus, Rechnungsnummer, "
                                      "TBStatusNeu AS TBStatus, TerminBis, TBAnzeige FROM qryEinsatz")
                           + BracketedWhere(aSqlwhere));
        ablehnung = Pruefen(aArt, text, entfernt);
      }))
    return false;
  if (!ablehnung.isEmpty()) {
    noxFormServices().ShowMessage(ablehnung);
    return false;
  }
  if (entfernt
      && !noxFormServices().AskYesNo(
          text
              + QStringLiteral("\r\nFür diese Einsätze werden keine Rechnungen erzeugt.\r\n\r\n"
                               "Soll der Vorgang fortgesetzt werden?"),
          QStringLiteral("Sonderdruck")))
    return false;
  if (Anzahl(QString()) == 0) {
    noxFormServices().ShowMessage(
        QStringLiteral("Keine Einsätze für den Sonderdruck gefunden. Vorgang wird abgebrochen."));
    return false;
  }
  bool nummeriert = false;
  // a run that lost to another workstation's is run once more from the start
  if (!RunStep([&] { nummeriert = RunTransactionRetryingOnce([&] { return Nummerieren(aArt, heute, ablehnung); }); }))
    return false;
  if (!nummeriert) {
    noxFormServices().ShowMessage(ablehnung);
    return false;
  }
  return true;
}
