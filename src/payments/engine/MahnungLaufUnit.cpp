#include "payments/engine/MahnungLaufUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtSql/QSqlQuery>

#include <vector>

namespace {

// The query engine's dunning steps; a run stops before it writes anything while printing is not
// installed.
const TMahnungDienste& MahnungSchritte()
{
  const TMahnungDienste& dienste = MahnungDienste();
  if (!dienste.TabelleErstellen || !dienste.BriefeErstellen)
    throw ENoxError(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  return dienste;
}

struct TVerleihlandGruppe
{
  int Key;
  const char* Text;
  const char* Bedingung;
};
const TVerleihlandGruppe kGruppen[] = {
    {10001, "Deutschland/Österreich", " AND VerleihlandID IN(0,1,2)"},
    {10002, "Deutschland/Österreich/Schweiz", " AND VerleihlandID IN(0,1,2,4)"},
    {10003, "NICHT Deutschland/Österreich", " AND VerleihlandID NOT IN(0,1,2)"},
    {10004, "NICHT Deutschland/Österreich/Schweiz", " AND VerleihlandID NOT IN(0,1,2,4)"},
    {10005, "NICHT Deutschland", " AND VerleihlandID NOT IN(0,1)"},
};

constexpr int kAbrechnungFehlt = 3;
constexpr int kAbgerechnet = 4;
constexpr int kOffenerPosten = 5;
constexpr int kUeberbezahlt = 7;

void Melden(const TMahnungLaufOptionen& o, const QString& text)
{
  if (o.Status)
    o.Status(text);
}

// A PDF name of its own for every render: the shared temporary name carries only the time to the
// millisecond, and a render that writes nothing must never leave an older file behind.
QString FrischePdfDatei(int betreiberID)
{
  const QString basis = NewTempFileName();
  const QString datei = basis.left(basis.size() - QFileInfo(basis).suffix().size() - 1) + QLatin1Char('_')
                        + QString::number(betreiberID) + QStringLiteral(".pdf");
  QFile::remove(datei);
  return datei;
}

bool Gerendert(const QString& datei)
{
  const QFileInfo info(datei);
  return info.exists() && info.size() > 0;
}

// The raised levels of tmp_mahnung into the engagements, `betreiberID` > 0 only that operator's
// letter rows; the TB numbers of the engagements left out. Another workstation may have changed an
// engagement since the run read it: its level or last dunning, or its remainder by a payment. Such
// an engagement keeps what that workstation wrote. The rows are locked in ascending key before they
// are read again, in a statement of its own, so that the comparison sees what a workstation
// committed while this one waited. The lock leaves foreign keys alone (NO KEY): a payment that
// inserts its rows meanwhile is not held up, and its posting waits for this lock or this one for
// its posting.
QStringList MahnstufenZurueckschreiben(TnoxGlobals& session, int betreiberID)
{
  const QString betreiber =
      betreiberID > 0 ? QStringLiteral(" AND g.BetreiberID = ") + QString::number(betreiberID) : QString();
  session.Run(QStringLiteral("SELECT e.EinsatzID FROM Einsatz e JOIN pg_temp.tmp_mahnstufe_gelesen g "
                             "ON g.EinsatzID = e.EinsatzID WHERE true")
              + betreiber + QStringLiteral(" ORDER BY e.EinsatzID FOR NO KEY UPDATE OF e"));
  QSqlQuery stand = session.Run(
      QStringLiteral("SELECT g.EinsatzID, g.TBAnzeige, COALESCE(e.Mahnstufe = g.Mahnstufe AND e.LetzteMahnung IS NOT "
                     "DISTINCT FROM g.LetzteMahnung AND COALESCE(b.Restbetrag, 0) = g.Restbetrag, false) "
                     "FROM pg_temp.tmp_mahnstufe_gelesen g LEFT JOIN Einsatz e ON e.EinsatzID = g.EinsatzID "
                     "LEFT JOIN EinsatzBerechnet b ON b.EinsatzID = g.EinsatzID WHERE true")
      + betreiber + QStringLiteral(" ORDER BY g.EinsatzID"));
  QList<int> unveraendert;
  QStringList ausgelassen;
  while (stand.next()) {
    if (stand.value(2).toBool())
      unveraendert << stand.value(0).toInt();
    else
      ausgelassen << stand.value(1).toString();
  }
  ExecSQLCommand(session,
                 QStringLiteral("UPDATE Einsatz SET Mahnstufe = m.Mahnstufe, LetzteMahnung = m.LetzteMahnung "
                                "FROM (SELECT DISTINCT ON (EinsatzID) EinsatzID, Mahnstufe, LetzteMahnung "
                                "FROM pg_temp.tmp_mahnung ORDER BY EinsatzID) m "
                                "WHERE Einsatz.EinsatzID = m.EinsatzID AND m.EinsatzID = ANY(?::integer[])"),
                 {KeyArray(unveraendert)});
  return ausgelassen;
}

// Takes the operators whose letter would ask for nothing out of tmp_mahnung (and out of the raised
// levels, `erhoeht`): what they owe with the fee, "Zu zahlen", is not above 0 and no settlement of
// theirs is missing. Their names as the letters print them, in letter order.
QStringList OhneForderungEntfernen(TnoxGlobals& session, bool erhoeht)
{
  QSqlQuery query = session.Run(QStringLiteral(
      "SELECT BetreiberID, min(Betreiber) FROM pg_temp.tmp_mahnung GROUP BY BetreiberID "
      "HAVING COALESCE(sum(Restbetrag), 0) + COALESCE(max(Mahnkosten), 0) <= 0 AND NOT bool_or(TBStatusNeu = 3) "
      "ORDER BY min(Betreiber), BetreiberID"));
  QList<int> ids;
  QStringList namen;
  while (query.next()) {
    ids << query.value(0).toInt();
    namen << query.value(1).toString();
  }
  query.finish();
  if (ids.isEmpty())
    return namen;
  ExecSQLCommand(session, QStringLiteral("DELETE FROM pg_temp.tmp_mahnung WHERE BetreiberID = ANY(?::integer[])"),
                 {KeyArray(ids)});
  if (erhoeht)
    ExecSQLCommand(session,
                   QStringLiteral("DELETE FROM pg_temp.tmp_mahnstufe_gelesen WHERE BetreiberID = ANY(?::integer[])"),
                   {KeyArray(ids)});
  return namen;
}

// One run: its session, its options, and whether it raises the levels.
struct TMahnungLauf
{
  TnoxGlobals& Session;
  const TMahnungLaufOptionen& Optionen;
  bool Erhoehen = false;
};

// PDF mode: every letter into one PDF; the raised levels are written back once it exists.
void PdfErstellen(const TMahnungLauf& lauf, TMahnungLaufErgebnis& ergebnis)
{
  const TMahnungLaufOptionen& o = lauf.Optionen;
  const int firma =
      o.Auswahl.FirmaID > 0
          ? o.Auswahl.FirmaID
          : ExecSQLInt(lauf.Session, QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1"));
  const int verleih = o.Auswahl.VerleihID > 0 ? o.Auswahl.VerleihID : firma;
  const QString datei = FrischePdfDatei(0);
  MahnungSchritte().BriefeErstellen(lauf.Session, o.VorlageID, datei, QString(), firma, verleih, false);
  if (!Gerendert(datei))
    throw ENoxError(QStringLiteral("Die Mahnungen wurden nicht erstellt: die Vorlage lieferte keine Datensätze. "
                                   "Die Mahnstufen bleiben unverändert."));
  if (lauf.Erhoehen) {
    Melden(o, QStringLiteral("Erhöhe Mahnstufen..."));
    RunTransactionRetryingOnce(lauf.Session, [&] {
      ergebnis.NichtErhoeht = MahnstufenZurueckschreiben(lauf.Session, 0);
      return true;
    });
  }
  ergebnis.PdfDatei = datei;
}

// The letter of operator `id` rendered into `datei`; empty with the reason in `grund` when the
// template failed or wrote nothing.
QByteArray BriefRendern(const TMahnungLauf& lauf, int id, const QString& datei, QString& grund)
{
  const TMahnungLaufOptionen& o = lauf.Optionen;
  grund = QStringLiteral("die Vorlage lieferte keine Datensätze");
  try {
    MahnungSchritte().BriefeErstellen(
        lauf.Session, o.VorlageID, datei, QStringLiteral(" WHERE tmp_mahnung.BetreiberID = ") + QString::number(id),
        o.Auswahl.FirmaID > 0 ? o.Auswahl.FirmaID : 0, o.Auswahl.VerleihID > 0 ? o.Auswahl.VerleihID : 0, false);
  } catch (const ENoxError& e) {
    grund = e.Message();
  }
  QFile file(datei);
  if (!Gerendert(datei) || !file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

// The operator's letter as its unprinted print job, and its raised levels, in one transaction: one
// unprinted letter per operator, kind, distributor and company, so that a second run, also one of
// another workstation at the same time, replaces its document. The engagements left as another
// workstation changed them.
QStringList DruckjobSpeichern(const TMahnungLauf& lauf, int id, const QByteArray& pdf)
{
  const TMahnungAuswahl& a = lauf.Optionen.Auswahl;
  const QVariant firma = a.FirmaID > 0 ? QVariant(a.FirmaID) : QVariant(QMetaType::fromType<int>());
  const QVariant verleih = a.VerleihID > 0 ? QVariant(a.VerleihID) : QVariant(QMetaType::fromType<int>());
  QStringList nichtErhoeht;
  RunTransactionRetryingOnce(lauf.Session, [&] {
    ExecSQLCommand(
        lauf.Session,
        QStringLiteral(
            "INSERT INTO TBDruck (FirmaID, VerleihID, EinsatzID, Art, Art2, Drucktext, TBVersandart, TBEmpfaenger, "
            "VerrechnungID, DokumentDatum, Kompression, DokumentPDF) "
            "VALUES (?, ?, ?, 10, ?, '', (SELECT MahnungVersandart FROM Betreiber WHERE BetreiberID = ?), ?, 0, "
            "current_date, 0, ?) "
            "ON CONFLICT (EinsatzID, Art2, VerleihID, FirmaID) WHERE Datum IS NULL AND Art = 10 DO UPDATE SET "
            "Drucktext = EXCLUDED.Drucktext, TBVersandart = EXCLUDED.TBVersandart, "
            "TBEmpfaenger = EXCLUDED.TBEmpfaenger, VerrechnungID = 0, DokumentDatum = EXCLUDED.DokumentDatum, "
            "Kompression = 0, DokumentPDF = EXCLUDED.DokumentPDF"),
        {firma, verleih, id, a.Art, id, id, pdf});
    nichtErhoeht = lauf.Erhoehen ? MahnstufenZurueckschreiben(lauf.Session, id) : QStringList();
    return true;
  });
  return nichtErhoeht;
}

// Print-job mode: one letter per operator, in the order of their names; an operator whose letter
// could not be rendered gets neither a job nor a raise.
void DruckjobsSpeichern(const TMahnungLauf& lauf, TMahnungLaufErgebnis& ergebnis)
{
  const TMahnungLaufOptionen& o = lauf.Optionen;
  const std::vector<QVariantList> betreiber = ReadOnlyRows(
      lauf.Session, QStringLiteral("SELECT b.BetreiberID, b.Betreiber FROM Betreiber b WHERE EXISTS "
                                   "(SELECT 1 FROM pg_temp.tmp_mahnung m WHERE m.BetreiberID = b.BetreiberID) "
                                   "ORDER BY b.Betreiber, b.BetreiberID"));
  for (const QVariantList& zeile : betreiber) {
    const int id = zeile.at(0).toInt();
    const QString name = zeile.at(1).toString();
    const QString datei = FrischePdfDatei(id);
    const auto aufraeumen = qScopeGuard([&datei] { QFile::remove(datei); });
    Melden(o, name);
    QString grund;
    const QByteArray pdf = BriefRendern(lauf, id, datei, grund);
    if (pdf.isEmpty()) {
      ergebnis.Uebersprungen << name + QStringLiteral(": ") + grund;
      continue;
    }
    if (lauf.Erhoehen)
      Melden(o, QStringLiteral("Erhöhe Mahnstufen für ") + name);
    ergebnis.NichtErhoeht << DruckjobSpeichern(lauf, id, pdf);
    ++ergebnis.Druckjobs;
  }
}

} // namespace

TMahnungDienste& MahnungDienste()
{
  static TMahnungDienste dienste;
  return dienste;
}

QString VerleihlandGruppeText(int key)
{
  for (const TVerleihlandGruppe& g : kGruppen)
    if (g.Key == key)
      return QString::fromUtf8(g.Text);
  return {};
}

QString BuildMahnungSQL(const TMahnungAuswahl& a)
{
  QString where = QStringLiteral(" WHERE EinsatzID > 0 ");
  switch (a.Art) {
  case 1: where += QStringLiteral(" AND TBStatusNeu = ") + QString::number(kAbrechnungFehlt); break;
  case 2:
    where += QStringLiteral(" AND ( TBStatusNeu = ") + QString::number(kOffenerPosten)
             + QStringLiteral(" OR TBStatusNeu =") + QString::number(kUeberbezahlt)
             + QStringLiteral(" OR TBStatusNeu =") + QString::number(kAbgerechnet) + QStringLiteral(" ) ");
    if (!a.NichtFaellige)
      where += QStringLiteral(" AND (OPStatus > 0 OR TBStatusNeu = ") + QString::number(kUeberbezahlt)
               + QStringLiteral(") ");
    break;
  default:
    if (!a.NichtFaellige)
      where += QStringLiteral(" AND ( ( OPStatus > 0 AND Restbetrag > 0 ) OR ( TBStatusNeu = ")
               + QString::number(kAbrechnungFehlt) + QStringLiteral(" ) OR TBStatusNeu = ")
               + QString::number(kUeberbezahlt) + QStringLiteral(" ) ");
    break;
  }
  if (a.FirmaID > 0)
    where += QStringLiteral(" AND FirmaID = ") + QString::number(a.FirmaID);
  if (a.VerleihID > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(a.VerleihID);
  if (a.FilmID > 0)
    where += QStringLiteral(" AND FilmID = ") + QString::number(a.FilmID);
  if (a.KonzernID >= 0)
    where += QStringLiteral(" AND KonzernID = ") + QString::number(a.KonzernID);
  if (a.BetreiberID > 0)
    where += QStringLiteral(" AND BetreiberID = ") + QString::number(a.BetreiberID);
  if (a.VerleihlandKey >= 0) {
    QString gruppe;
    for (const TVerleihlandGruppe& g : kGruppen)
      if (g.Key == a.VerleihlandKey)
        gruppe = QString::fromLatin1(g.Bedingung);
    where += gruppe.isEmpty() ? QStringLiteral(" AND VerleihlandID = ") + QString::number(a.VerleihlandKey) : gruppe;
  }
  return where;
}

void ErhoeheMahnstufen(TnoxGlobals& session, bool zeitraum14)
{
  // the qualifying engagements as the run read them, which the write-back compares with
  ExecSQLCommand(session, QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmp_mahnstufe_gelesen"));
  ExecSQLCommand(session,
                 QStringLiteral("CREATE TEMP TABLE tmp_mahnstufe_gelesen AS SELECT DISTINCT ON (EinsatzID) EinsatzID, "
                                "BetreiberID, TBAnzeige, Mahnstufe, LetzteMahnung, Restbetrag "
                                "FROM pg_temp.tmp_mahnung WHERE EinsatzID > 0 ")
                     + (zeitraum14 ? QStringLiteral(
                            "AND (Mahnstufe = 0 OR (Mahnstufe > 0 AND current_date - LetzteMahnung::date >= 14)) ")
                                   : QString())
                     + QStringLiteral("AND TBStatusNeu IN (?, ?) ORDER BY EinsatzID"),
                 {noxCode(noxTBStatusNeu::AbrechnungFehlt), noxCode(noxTBStatusNeu::OffenerPosten)});
  // every row of a qualifying engagement rises, exactly one level per run
  ExecSQLCommand(session, QStringLiteral("UPDATE pg_temp.tmp_mahnung SET Mahnstufe = Mahnstufe + 1, "
                                         "LetzteMahnung = date_trunc('milliseconds', localtimestamp) "
                                         "WHERE EinsatzID IN (SELECT EinsatzID FROM pg_temp.tmp_mahnstufe_gelesen)"));
}

void SetMahnkosten(TnoxGlobals& session, const QString& where, const QDate& zahlungenBis, int art, bool erhoehen,
                   bool zeitraum14)
{
  MahnungSchritte().TabelleErstellen(session, where, zahlungenBis, art == 3);
  if (erhoehen)
    ErhoeheMahnstufen(session, zeitraum14);
  // the letter's level follows the items it dunns after the raise, as the fee below does
  ExecSQLCommand(session,
                 QStringLiteral("UPDATE pg_temp.tmp_mahnung m SET BriefMahnstufe = s.Stufe "
                                "FROM (SELECT BetreiberID, max(Mahnstufe) AS Stufe FROM pg_temp.tmp_mahnung "
                                "GROUP BY BetreiberID) s WHERE s.BetreiberID IS NOT DISTINCT FROM m.BetreiberID"));
  ExecSQLCommand(session, QStringLiteral("UPDATE pg_temp.tmp_mahnung SET Mahnkosten = 10.0 WHERE BetreiberID IN "
                                         "(SELECT BetreiberID FROM pg_temp.tmp_mahnung WHERE Mahnstufe = 3)"));
  ExecSQLCommand(session, QStringLiteral("UPDATE pg_temp.tmp_mahnung SET Mahnkosten = 15.0 WHERE BetreiberID IN "
                                         "(SELECT BetreiberID FROM pg_temp.tmp_mahnung WHERE Mahnstufe > 3)"));
}

QString MahnstufenNichtErhoehtText(const QStringList& einsaetze)
{
  return QStringLiteral("Die Mahnstufen folgender Einsätze wurden nicht erhöht, weil sie inzwischen an einem anderen "
                        "Arbeitsplatz geändert oder bezahlt wurden:\n")
         + einsaetze.join(QLatin1Char('\n'));
}

QString MahnungOhneForderungText(const QStringList& betreiber)
{
  return QStringLiteral("Für folgende Betreiber wurde keine Mahnung erstellt, weil nichts zu zahlen ist und keine "
                        "Abrechnung fehlt:\n")
         + betreiber.join(QLatin1Char('\n'));
}

QString MahnungUebersprungenText(const QStringList& betreiber)
{
  return QStringLiteral("Für folgende Betreiber konnte keine Mahnung erstellt werden; sie erhalten keinen "
                        "Druckjob und ihre Mahnstufen bleiben unverändert:\n")
         + betreiber.join(QLatin1Char('\n'));
}

TMahnungLaufErgebnis MahnungLaufen(TnoxGlobals& session, const TMahnungLaufOptionen& o)
{
  TMahnungLaufErgebnis ergebnis;
  if (o.VorlageID <= 0)
    throw ENoxError(QStringLiteral("Bitte eine Vorlage wählen."));
  const TMahnungLauf lauf{session, o, o.MahnstufeErhoehen && o.Auswahl.Art != 3};
  SetMahnkosten(session, BuildMahnungSQL(o.Auswahl), o.ZahlungenBis, o.Auswahl.Art, lauf.Erhoehen, o.Zeitraum14);
  // a run over many operators writes only to those it asks for money or a settlement; an operator
  // chosen by name (its account statement) and the credit kind get their document whatever it shows
  if (o.Auswahl.Art != 3 && o.Auswahl.BetreiberID <= 0)
    ergebnis.OhneForderung = OhneForderungEntfernen(session, lauf.Erhoehen);
  ergebnis.Zeilen = ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM pg_temp.tmp_mahnung"));
  if (ergebnis.Zeilen == 0)
    return ergebnis;
  Melden(o, QString::number(ergebnis.Zeilen) + QStringLiteral(" Einsätze"));
  // kind 3 lists credits: it neither raises levels nor stores letters
  if (o.Druckjobs && o.Auswahl.Art != 3)
    DruckjobsSpeichern(lauf, ergebnis);
  else
    PdfErstellen(lauf, ergebnis);
  return ergebnis;
}
