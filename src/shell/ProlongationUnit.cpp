#include "shell/ProlongationUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/BuchungUnit.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TBDruckUnit.h"
#include "shell/TBNummerUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// The source week as the prolongation copies it.
struct TQuelle
{
  QSqlRecord Row;
  QVariant Value(const char* name) const { return Row.value(QString::fromLatin1(name)); }
  int Int(const char* name) const { return Value(name).toInt(); }
};

TQuelle ReadQuelle(int einsatzID)
{
  QSqlQuery query = OpenSQL(
      QStringLiteral(" SELECT TBAnzeige, EinsatzID, TBNr, TBWoche, TBJahr, TBStatus, TBStatusNeu, LMSatz, LMGarantie, "
                     "LMMwStID, Reklame, Fracht, SPIO, Notiz, FilmID, OrtID, TheaterID, VorstellungsartID, "
                     "BetreiberID, FilmNr, HausID, KonzernID, TerminVon, TerminBis, Erstellung, Abrechnungstermin, "
                     "Zahlungstermin, Abgerechnet, Mindestspielzeit, VorstellungenTag, Foerderkopie, FassungID, "
                     "AbrechnungFehlerID, TBEmpfaenger, FoerderkopieID, Versandnotiz, Ruecknotiz "
                     "FROM qryEinsatz WHERE EinsatzID = ?"),
      {einsatzID});
  if (!query.next())
    throw ENoxError(QStringLiteral("Der Einsatz %1 wurde nicht gefunden.").arg(einsatzID));
  return TQuelle{query.record()};
}

// A day count of the cinema, or of company record 1 when the cinema has none.
int Ziel(const char* column, int fallback, int theaterID)
{
  const QString name = QString::fromLatin1(column);
  const int tage =
      ExecSQL(QStringLiteral(" SELECT %1 AS RESULT FROM Theater WHERE TheaterID = ?").arg(name), {theaterID});
  if (tage != 0)
    return tage;
  return ExecSQL(QStringLiteral("SELECT COALESCE(%1, %2) FROM Verleih WHERE VerleihID = 1").arg(name).arg(fallback));
}

noxDruckart Druckart(double lmSatz, int theaterID)
{
  if (lmSatz == 0)
    return noxDruckart::Festpreis;
  const int klein =
      ExecSQL(QStringLiteral(" SELECT TBFormularKlein AS Result FROM Theater WHERE TheaterID = ?"), {theaterID});
  return klein == 0 ? noxDruckart::TBgross : noxDruckart::TBklein;
}

int InsertWeek(const TQuelle& s, const TProlongation& p, int woche, int empfaenger)
{
  const int theaterID = p.TheaterID;
  const int betreiberID =
      theaterID != s.Int("TheaterID")
          ? ExecSQL(QStringLiteral(" SELECT BetreiberID AS RESULT FROM Theater WHERE TheaterID = ?"), {theaterID})
          : s.Int("BetreiberID");
  const QDate abrechnungstermin = p.TerminBis.addDays(Ziel("Abrechnungsziel", 14, theaterID));
  const QDate zahlungstermin = p.TerminBis.addDays(Ziel("Zahlungsziel", 30, theaterID));
  QSqlQuery query = OpenSQL(
      QStringLiteral(
          "INSERT INTO Einsatz (TBJahr, TBNr, TBWoche, TBStatus, FilmID, TheaterID, VorstellungsartID, HausID, "
          "BetreiberID, TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht, Notiz, Erstellung, "
          "Abrechnungstermin, Zahlungstermin, TBEmpfaenger, VorstellungenTag, Mindestspielzeit, FoerderkopieID, "
          "Versandnotiz, Ruecknotiz) "
          "VALUES (?, ?, ?, 3, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING EinsatzID"),
      {s.Value("TBJahr"),
       s.Value("TBNr"),
       woche,
       s.Value("FilmID"),
       theaterID,
       p.VorstellungsartID,
       p.HausID,
       betreiberID,
       p.TerminVon,
       p.TerminBis,
       p.LMSatz,
       p.LMGarantie,
       s.Value("LMMwStID"),
       s.Value("SPIO"),
       p.Notiz,
       QDate::currentDate(),
       abrechnungstermin,
       zahlungstermin,
       empfaenger,
       s.Value("VorstellungenTag"),
       s.Value("Mindestspielzeit"),
       s.Value("FoerderkopieID"),
       p.Versandnotiz,
       p.Ruecknotiz});
  query.next();
  return query.value(0).toInt();
}

// The empty settlement of a fixed-price week and its document date.
void FestpreisBuchung(int neu)
{
  const QDate heute = GetServerDate();
  TBuchungWerte werte;
  werte.EinsatzID = neu;
  werte.Belegdatum = heute.startOfDay();
  werte.MwStEnthalten = 1.0;
  SaveBuchung(werte);
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Belegdatum = ? WHERE EinsatzID = ?"), {heute, neu});
}

void QueueBestaetigung(int neu, int empfaenger, noxDruckart art)
{
  ExecSQLCommand(QStringLiteral(" DELETE FROM TBDruck WHERE Datum IS NULL AND (Art = 0 OR Art = 1 OR Art = 6) "
                                "AND EinsatzID = ?"),
                 {neu});
  try {
    QueueTBDruck(neu, 0, empfaenger, art, QString());
  } catch (const std::exception& e) {
    throw ENoxError(QStringLiteral("Fehler beim Erzeugen des Druckjobs\n\n") + ShowDatabaseError(e, false));
  }
}

// One week inside the caller's transaction: the new key, or 0 when the week may not be created
// (closed run, a later week exists). Failures are raised with the user's text.
int ProlongInTransaction(const TProlongation& p)
{
  // The source row stays locked to the end of the transaction: a workstation that closes or
  // prolongs the same week meanwhile is waited for, and its change is then read below.
  if (ExecSQL(QStringLiteral("SELECT Abgeschlossen Result FROM Einsatz WHERE EinsatzID = ? FOR UPDATE"), {p.EinsatzID})
      != 0)
    return 0;
  if (p.LMSatz > 1)
    throw ENoxError(QStringLiteral("Leihmiete größer als 100"));
  const TQuelle s = ReadQuelle(p.EinsatzID);
  // Under the series lock every week another workstation committed is seen. The new week carries
  // the dates of the week after the source, so only the last week of a series is prolonged here:
  // when the next week, or any later one, exists, nothing is created.
  const int woche = NaechsteTBWoche(*noxGlobals, s.Int("TBNr"), s.Int("TBJahr"));
  if (woche != s.Int("TBWoche") + 1)
    return 0;
  const int empfaenger =
      ExecSQL(QStringLiteral(" SELECT TBEmpfaenger AS Result FROM Theater WHERE TheaterID = ?"), {p.TheaterID});
  const int neu = InsertWeek(s, p, woche, empfaenger);
  if (p.LMSatz == 0)
    FestpreisBuchung(neu);
  QueueBestaetigung(neu, empfaenger, Druckart(p.LMSatz, p.TheaterID));
  return neu;
}

// Shows a failure once no transaction is open any more; inside a caller's transaction it only
// goes to the log, since no dialog may wait while locks are held.
void ReportFailure(const std::exception& error)
{
  if (noxGlobals->InTransaction())
    LogMessage(ShowDatabaseError(error, false));
  else
    ShowDatabaseError(error);
}

} // namespace

double GetFilmLeihmietsatz(int filmID, int woche, double lmSatz)
{
  if (lmSatz == 0)
    return lmSatz;
  QSqlQuery query = OpenSQL(
      QStringLiteral(" SELECT FilmID, Woche, Leihmietsatz FROM FilmLeihmietsatz WHERE FilmID = ? ORDER BY Woche"),
      {filmID});
  double vorher = -1;
  bool erste = true;
  while (query.next()) {
    const int zeileWoche = query.value(1).toInt();
    const double satz = query.value(2).toDouble();
    if (zeileWoche >= woche) {
      // a scale row after the week stands for the week before it: take the previous row
      const double gilt = zeileWoche > woche && !erste ? vorher : satz;
      return gilt < lmSatz ? gilt : lmSatz;
    }
    vorher = satz;
    erste = false;
  }
  return lmSatz;
}

int ProlongEinsatz(const TProlongation& prolongation)
{
  try {
    TTransactionScope transaction;
    const int neu = ProlongInTransaction(prolongation);
    if (neu == 0)
      return 0;
    transaction.Commit();
    return neu;
  } catch (const std::exception& e) {
    ReportFailure(e);
    return 0;
  }
}

namespace {

// All weeks in the open transaction, each under its own savepoint; false at the first week that
// yields no row.
bool ProlongWeeksInTransaction(int einsatzID, int wochen)
{
  const TQuelle s = ReadQuelle(einsatzID);
  TProlongation p;
  p.EinsatzID = einsatzID;
  p.TheaterID = s.Int("TheaterID");
  p.HausID = s.Int("HausID");
  p.VorstellungsartID = s.Int("VorstellungsartID");
  p.Notiz = s.Value("Notiz").toString();
  p.TerminVon = s.Value("TerminVon").toDate();
  p.TerminBis = s.Value("TerminBis").toDate();
  p.LMSatz = s.Value("LMSatz").toDouble();
  p.LMGarantie = p.LMSatz > 0 ? 0 : s.Value("LMGarantie").toDouble();
  const int filmID = s.Int("FilmID");
  int woche = s.Int("TBWoche");
  for (int i = 0; i < wochen; ++i) {
    p.LMSatz = GetFilmLeihmietsatz(filmID, ++woche, p.LMSatz);
    ShiftTerminOneWeek(p.TerminVon, p.TerminBis);
    TTransactionScope week;
    const int neu = ProlongInTransaction(p);
    if (neu == 0)
      return false;
    week.Commit();
    p.EinsatzID = neu;
  }
  return true;
}

} // namespace

bool ProlongEinsatzWeeks(int einsatzID, int wochen)
{
  if (wochen <= 0)
    return true;
  try {
    TTransactionScope transaction;
    if (!ProlongWeeksInTransaction(einsatzID, wochen))
      return false;
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    ReportFailure(e);
    return false;
  }
}

int GetAutoProlongationWeeks(int wochen, int mindestspielzeit, int modus, const QDate& terminVon,
                             const QDate& terminBis)
{
  if (mindestspielzeit <= 7 || mindestspielzeit % 7 != 0)
    return -1;
  if (!terminVon.isValid() || !terminBis.isValid() || terminVon.daysTo(terminBis) != 6)
    return -1;
  if (modus == bmNeuaufnahme || modus == bmKlonung)
    return mindestspielzeit / 7 - 1;
  if (modus == bmProlongation)
    return mindestspielzeit / 7 - wochen;
  return -1;
}

void ShiftTerminOneWeek(QDate& terminVon, QDate& terminBis)
{
  terminVon = terminVon.addDays(7);
  terminBis = terminBis.addDays(7);
}

bool ExistsProlongation(int tbNr, int tbWoche, int tbJahr)
{
  return ExecSQL(QStringLiteral(" SELECT Count(EinsatzID) Result FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND "
                                "TBJahr = ? AND Stornodatum IS NULL "),
                 {tbNr, tbWoche + 1, tbJahr})
         > 0;
}
