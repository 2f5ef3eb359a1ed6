#include "shell/ProlongationUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TBNummerUnit.h"
#include "shell/core/BuchungUnit.h"
#include "shell/core/TBDruckUnit.h"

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

// The source week from the table itself: the joins of qryEinsatz cost more than the whole insert.
// With `sperren` the row stays locked to the end of the transaction, so that a workstation that
// closes or prolongs the same week meanwhile is waited for and its change is read here.
TQuelle ReadQuelle(TnoxGlobals& session, int einsatzID, bool sperren)
{
  QSqlQuery query = session.Run(
      QStringLiteral(
          "SELECT EinsatzID, TBNr, TBWoche, TBJahr, Abgeschlossen, LMSatz, LMGarantie, LMMwStID, SPIO, Notiz, "
          "FilmID, TheaterID, VorstellungsartID, BetreiberID, HausID, TerminVon, TerminBis, "
          "Mindestspielzeit, VorstellungenTag, FoerderkopieID FROM Einsatz WHERE EinsatzID = ?")
          + (sperren ? QStringLiteral(" FOR UPDATE") : QString()),
      {einsatzID});
  if (!query.next())
    throw ENoxError(QStringLiteral("Der Einsatz %1 wurde nicht gefunden.").arg(einsatzID));
  return TQuelle{query.record()};
}

// What the new week takes from its cinema, in one read.
struct TKino
{
  int BetreiberID = 0;
  int TBEmpfaenger = 0;
  int Abrechnungsziel = 0; // days; 0: those of company record 1
  int Zahlungsziel = 0;
  bool FormularKlein = false;
};

TKino ReadKino(TnoxGlobals& session, int theaterID)
{
  QSqlQuery query = session.Run(QStringLiteral("SELECT BetreiberID, TBEmpfaenger, COALESCE(Abrechnungsziel, 0), "
                                               "COALESCE(Zahlungsziel, 0), COALESCE(TBFormularKlein, 0) "
                                               "FROM Theater WHERE TheaterID = ?"),
                                {theaterID});
  TKino kino;
  if (query.next()) {
    kino.BetreiberID = query.value(0).toInt();
    kino.TBEmpfaenger = query.value(1).toInt();
    kino.Abrechnungsziel = query.value(2).toInt();
    kino.Zahlungsziel = query.value(3).toInt();
    kino.FormularKlein = query.value(4).toInt() != 0;
  }
  return kino;
}

// The cinema's day count, or that of company record 1 when the cinema has none.
int Ziel(const TnoxGlobals& session, int tage, const char* column, int fallback)
{
  if (tage != 0)
    return tage;
  return ExecSQL(session, QStringLiteral("SELECT COALESCE(%1, %2) FROM Verleih WHERE VerleihID = 1")
                              .arg(QString::fromLatin1(column))
                              .arg(fallback));
}

noxDruckart Druckart(const TnoxSatz& lmSatz, const TKino& kino)
{
  if (lmSatz == TnoxSatz())
    return noxDruckart::Festpreis;
  return kino.FormularKlein ? noxDruckart::TBklein : noxDruckart::TBgross;
}

int InsertWeek(TnoxGlobals& session, const TQuelle& s, const TProlongation& p, int woche, const TKino& kino)
{
  const int theaterID = p.TheaterID;
  const int betreiberID = theaterID != s.Int("TheaterID") ? kino.BetreiberID : s.Int("BetreiberID");
  const QDate abrechnungstermin = p.TerminBis.addDays(Ziel(session, kino.Abrechnungsziel, "Abrechnungsziel", 14));
  const QDate zahlungstermin = p.TerminBis.addDays(Ziel(session, kino.Zahlungsziel, "Zahlungsziel", 30));
  QSqlQuery query = session.Run(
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
       p.LMSatz.ToVariant(),
       p.LMGarantie.ToVariant(),
       s.Value("LMMwStID"),
       s.Value("SPIO"),
       p.Notiz,
       QDate::currentDate(),
       abrechnungstermin,
       zahlungstermin,
       kino.TBEmpfaenger,
       s.Value("VorstellungenTag"),
       s.Value("Mindestspielzeit"),
       s.Value("FoerderkopieID"),
       p.Versandnotiz,
       p.Ruecknotiz});
  query.next();
  return query.value(0).toInt();
}

// The empty settlement of a fixed-price week and its document date.
void FestpreisBuchung(TnoxGlobals& session, int neu)
{
  const QDate heute = GetServerDate(session);
  TBuchungWerte werte;
  werte.EinsatzID = neu;
  werte.Belegdatum = heute.startOfDay();
  werte.MwStEnthalten = TnoxBetrag::FromCents(100);
  SaveBuchung(session, werte);
  ExecSQLCommand(session, QStringLiteral("UPDATE Einsatz SET Belegdatum = ? WHERE EinsatzID = ?"), {heute, neu});
}

void QueueBestaetigung(TnoxGlobals& session, int neu, int empfaenger, noxDruckart art)
{
  ExecSQLCommand(session,
                 QStringLiteral(" DELETE FROM TBDruck WHERE Datum IS NULL AND (Art = 0 OR Art = 1 OR Art = 6) "
                                "AND EinsatzID = ?"),
                 {neu});
  try {
    QueueTBDruck(session, neu, 0, empfaenger, art, QString());
  } catch (const std::exception& e) {
    throw ENoxError(QStringLiteral("Fehler beim Erzeugen des Druckjobs\n\n") + DatabaseErrorText(e));
  }
}

// One week inside the caller's transaction: the new key, or 0 when the week may not be created
// (closed run, a later week exists). Failures are raised with the user's text.
int ProlongInTransaction(TnoxGlobals& session, const TProlongation& p)
{
  const TQuelle s = ReadQuelle(session, p.EinsatzID, true);
  if (s.Int("Abgeschlossen") != 0)
    return 0;
  if (p.LMSatz > TnoxSatz::FromMillionths(1000000))
    throw ENoxError(QStringLiteral("Leihmiete größer als 100"));
  // Under the series lock every week another workstation committed is seen. The new week carries
  // the dates of the week after the source, so only the last week of a series is prolonged here:
  // when the next week, or any later one, exists, nothing is created.
  const int woche = NaechsteTBWoche(session, s.Int("TBNr"), s.Int("TBJahr"));
  if (woche != s.Int("TBWoche") + 1)
    return 0;
  const TKino kino = ReadKino(session, p.TheaterID);
  const int neu = InsertWeek(session, s, p, woche, kino);
  if (p.LMSatz == TnoxSatz())
    FestpreisBuchung(session, neu);
  QueueBestaetigung(session, neu, kino.TBEmpfaenger, Druckart(p.LMSatz, kino));
  return neu;
}

// Shows a failure once no transaction is open any more; inside a caller's transaction it only
// goes to the log, since no dialog may wait while locks are held.
void ReportFailure(const TnoxGlobals& session, const std::exception& error)
{
  if (session.InTransaction())
    LogMessage(DatabaseErrorText(error));
  else
    noxFormServices().ShowDatabaseError(QString(), error);
}

} // namespace

TnoxSatz GetFilmLeihmietsatz(TnoxGlobals& session, int filmID, int woche, const TnoxSatz& lmSatz)
{
  if (lmSatz == TnoxSatz())
    return lmSatz;
  QSqlQuery query = session.Run(
      QStringLiteral(" SELECT FilmID, Woche, Leihmietsatz FROM FilmLeihmietsatz WHERE FilmID = ? ORDER BY Woche"),
      {filmID});
  TnoxSatz vorher = TnoxSatz::FromMillionths(-1000000);
  bool erste = true;
  while (query.next()) {
    const int zeileWoche = query.value(1).toInt();
    const TnoxSatz satz = TnoxSatz::FromVariant(query.value(2));
    if (zeileWoche >= woche) {
      // a scale row after the week stands for the week before it: take the previous row
      const TnoxSatz gilt = zeileWoche > woche && !erste ? vorher : satz;
      return gilt < lmSatz ? gilt : lmSatz;
    }
    vorher = satz;
    erste = false;
  }
  return lmSatz;
}

TnoxSatz GetFilmLeihmietsatz(int filmID, int woche, const TnoxSatz& lmSatz)
{
  return GetFilmLeihmietsatz(*noxGlobals, filmID, woche, lmSatz);
}

int ProlongEinsatz(TnoxGlobals& session, const TProlongation& prolongation)
{
  try {
    TTransactionScope transaction(session);
    const int neu = ProlongInTransaction(session, prolongation);
    if (neu == 0)
      return 0;
    transaction.Commit();
    return neu;
  } catch (const std::exception& e) {
    ReportFailure(session, e);
    return 0;
  }
}

int ProlongEinsatz(const TProlongation& prolongation)
{
  return ProlongEinsatz(*noxGlobals, prolongation);
}

namespace {

// All weeks in the open transaction, each under its own savepoint; false at the first week that
// yields no row.
bool ProlongWeeksInTransaction(TnoxGlobals& session, int einsatzID, int wochen)
{
  const TQuelle s = ReadQuelle(session, einsatzID, false);
  TProlongation p;
  p.EinsatzID = einsatzID;
  p.TheaterID = s.Int("TheaterID");
  p.HausID = s.Int("HausID");
  p.VorstellungsartID = s.Int("VorstellungsartID");
  p.Notiz = s.Value("Notiz").toString();
  p.TerminVon = s.Value("TerminVon").toDate();
  p.TerminBis = s.Value("TerminBis").toDate();
  p.LMSatz = TnoxSatz::FromVariant(s.Value("LMSatz"));
  p.LMGarantie = p.LMSatz > TnoxSatz() ? TnoxBetrag() : TnoxBetrag::FromVariant(s.Value("LMGarantie"));
  const int filmID = s.Int("FilmID");
  int woche = s.Int("TBWoche");
  for (int i = 0; i < wochen; ++i) {
    p.LMSatz = GetFilmLeihmietsatz(session, filmID, ++woche, p.LMSatz);
    ShiftTerminOneWeek(p.TerminVon, p.TerminBis);
    TTransactionScope week(session);
    const int neu = ProlongInTransaction(session, p);
    if (neu == 0)
      return false;
    week.Commit();
    p.EinsatzID = neu;
  }
  return true;
}

} // namespace

bool ProlongEinsatzWeeks(TnoxGlobals& session, int einsatzID, int wochen)
{
  if (wochen <= 0)
    return true;
  try {
    TTransactionScope transaction(session);
    if (!ProlongWeeksInTransaction(session, einsatzID, wochen))
      return false;
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    ReportFailure(session, e);
    return false;
  }
}

bool ProlongEinsatzWeeks(int einsatzID, int wochen)
{
  return ProlongEinsatzWeeks(*noxGlobals, einsatzID, wochen);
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

bool ExistsProlongation(const TnoxGlobals& session, int tbNr, int tbWoche, int tbJahr)
{
  return ExecSQL(session,
                 QStringLiteral(" SELECT Count(EinsatzID) Result FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND "
                                "TBJahr = ? AND Stornodatum IS NULL "),
                 {tbNr, tbWoche + 1, tbJahr})
         > 0;
}

bool ExistsProlongation(int tbNr, int tbWoche, int tbJahr)
{
  return ExistsProlongation(*noxGlobals, tbNr, tbWoche, tbJahr);
}
