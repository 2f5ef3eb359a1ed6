/*
 * Resolves the film and cinema named by imported statements, and moves statements onto and off
 * engagements, singly or as members of a batch. The look-ups return 0 for "not found", and the
 * re-check stores just what they find. Assigning and batching follow one order inside a retried
 * transaction: lock the engagement, read which statement it carries, then write. A statement
 * counts as free while EinsatzID is below 1, StapelmasterID is 0 and it is no master itself. A
 * batch moves the engagement from the single statement to a master row, whose figures are
 * recomputed from its members.
 */
#include "settlement/engine/ETransferZuweisungUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>

namespace {

// First key of the advisory lock on one engagement's statements (see TBNummerUnit for the other
// classes).
constexpr int kSperrKlasseAbrechnung = 5117;

// Raised by ETransferStapelMachen and handed out by ETransferKeinStapelText, so a caller that
// checks beforehand shows the same wording.
const QString kKeinStapel = QStringLiteral(
    "Dem gewählten Einsatz ist bereits eine andere Abrechnung zugewiesen. Die beiden Abrechnungen lassen sich "
    "nicht zu einem Stapel zusammenfassen, weil Filmmiete, MwSt. oder Spielwoche voneinander abweichen. Es wurde "
    "nichts zugewiesen.");

const QString kEinsatzInzwischenBelegt = QStringLiteral(
    "Diesem Einsatz wurde inzwischen an einer anderen Arbeitsstation eine andere Abrechnung zugewiesen. Ein "
    "Einsatz kann nur eine Abrechnung tragen; es wurde nichts zugewiesen.");

// One text names three causes because the test for a free statement just finds no row and cannot
// tell which of them applied.
const QString kNichtMehrFrei = QStringLiteral(
    "Die Abrechnung wurde inzwischen an einer anderen Arbeitsstation zugewiesen, in einen Stapel übernommen oder "
    "gelöscht. Es wurde nichts geändert.");

// A write that gives a statement an engagement: the unique index on Abrechnung.EinsatzID is the
// last guard when a writer passed by the engagement's lock, and its violation is said in German.
int Schreiben(TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  // The statements passed in end with RETURNING AbrechnungID, so the result is the changed row's
  // key, or 0 when the WHERE clause matched nothing.
  try {
    return ExecSQLInt(session, sql, params);
  } catch (const ENoxDatabaseError& error) {
    // 23505 is PostgreSQL's unique violation. The index name is checked as well, so that a clash
    // on another unique index keeps its own message; it is enough that either of the two texts
    // names the index.
    if (error.SqlState() == QLatin1String("23505")
        && QString(error.ServerText() + error.Message())
               .contains(QLatin1String("uq__abrechnung__einsatzid"), Qt::CaseInsensitive))
      throw ENoxError(kEinsatzInzwischenBelegt);
    // Rethrows the original exception, so its type and SQLSTATE reach the code around the
    // transaction.
    throw;
  }
}

} // namespace

int ETransferTheaterFFANr(const QString& fno)
{
  bool zahl = false;
  // Reads at most four characters in base 10: "047101" gives "0471" and so 471. Letters, an empty
  // text, zero and negative numbers all end as 0.
  const int nummer = fno.left(4).toInt(&zahl);
  return zahl && nummer > 0 ? nummer : 0;
}

int ETransferFilmSuchen(TnoxGlobals& session, int filmNr, int ediNr)
{
  // MIN settles on the lowest key when several films share a number, and yields NULL, read here as
  // 0, when none does. A film number that is given but unknown still falls through to the release
  // number.
  int filmID = 0;
  if (filmNr > 0)
    filmID =
        ExecSQLInt(session, QStringLiteral("SELECT MIN(FilmID) FROM Film WHERE FilmNr = ? AND FilmID > 0"), {filmNr});
  if (filmID == 0 && ediNr > 0) {
    // The same release number is compared with both columns of Film; the versions in FilmFassung
    // are asked only when no film carries it.
    filmID = ExecSQLInt(
        session, QStringLiteral("SELECT MIN(FilmID) FROM Film WHERE (EDINr = ? OR EDINrAnalog = ?) AND FilmID > 0"),
        {ediNr, ediNr});
    if (filmID == 0)
      filmID = ExecSQLInt(session, QStringLiteral("SELECT MIN(FilmID) FROM FilmFassung WHERE EDINr = ? AND FilmID > 0"),
                          {ediNr});
  }
  return filmID;
}

TeTransferHaus ETransferHausSuchen(TnoxGlobals& session, const QString& fno, int hausFFANr)
{
  TeTransferHaus haus;
  // Without a usable number at the start of the FNO the search ends here, even if hausFFANr is
  // filled.
  const int theaterNr = ETransferTheaterFFANr(fno);
  if (theaterNr == 0)
    return haus;
  // a screen without its own number (0) is no match for a statement's screen number
  if (hausFFANr / 100 > 0 && hausFFANr % 100 > 0) {
    // 123405 splits into cinema 1234 (123405 / 100) and screen 5 (123405 % 100). The lowest HausID
    // wins when several screens match.
    const QVariantList zeile = ExecSQLRow(session,
                                          QStringLiteral("SELECT TheaterID, HausID FROM qryHaus "
                                                         "WHERE TheaterFFANr = ? AND FFANr = ? AND HausID > 0 "
                                                         "AND TheaterID > 0 ORDER BY HausID LIMIT 1"),
                                          {hausFFANr / 100, hausFFANr % 100});
    if (!zeile.isEmpty()) {
      haus.TheaterID = zeile.at(0).toInt();
      haus.HausID = zeile.at(1).toInt();
    }
  }
  // Reached with TheaterID 0 when no screen matched. This step uses the number from the FNO, not
  // the one from hausFFANr, and leaves HausID at 0.
  if (haus.TheaterID == 0)
    haus.TheaterID = ExecSQLInt(
        session, QStringLiteral("SELECT MIN(TheaterID) FROM Theater WHERE FFANr = ? AND TheaterID > 0"), {theaterNr});
  return haus;
}

void ETransferErneutUeberpruefen(TnoxGlobals& session, const QString& sqlWhere)
{
  // the clause may come from a filter that holds a condition a user typed: read-only step
  const std::vector<QVariantList> zeilen =
      ReadOnlyRows(session, QStringLiteral("SELECT AbrechnungID, FilmID, COALESCE(FilmNr, 0), COALESCE(EDINr, 0), "
                                           "TheaterID, COALESCE(HausFFANr, 0), COALESCE(FNO, '') "
                                           "FROM qryTheaterAbrechnung ")
                                + sqlWhere + QStringLiteral(" ORDER BY TBJahr, TBNr, TBWoche"));
  // Opened after the read-only query has delivered its rows, so that the updates have a
  // transaction in which they can write.
  TTransactionScope transaktion(session);
  for (const QVariantList& z : zeilen) {
    const int abrechnungID = z.at(0).toInt();
    // Film and cinema are handled independently, so a statement can gain one while the other stays
    // open. The updates test for 0 again, which keeps a value that another workstation stored
    // after the rows were read.
    if (z.at(1).toInt() == 0) {
      const int filmID = ETransferFilmSuchen(session, z.at(2).toInt(), z.at(3).toInt());
      if (filmID > 0)
        ExecSQLCommand(session,
                       QStringLiteral("UPDATE Abrechnung SET FilmID = ? WHERE AbrechnungID = ? AND FilmID = 0"),
                       {filmID, abrechnungID});
    }
    if (z.at(4).toInt() == 0) {
      const TeTransferHaus haus = ETransferHausSuchen(session, z.at(6).toString(), z.at(5).toInt());
      if (haus.TheaterID > 0)
        ExecSQLCommand(session,
                       QStringLiteral("UPDATE Abrechnung SET TheaterID = ?, HausID = ? "
                                      "WHERE AbrechnungID = ? AND TheaterID = 0"),
                       {haus.TheaterID, haus.HausID, abrechnungID});
    }
  }
  transaktion.Commit();
}

void ETransferEinsatzSperren(TnoxGlobals& session, int einsatzID)
{
  // a lock outside a transaction would end with its statement and keep nobody out
  if (!session.InTransaction())
    throw ENoxError(QStringLiteral("Eine Abrechnung kann nur innerhalb einer Transaktion zugewiesen werden."));
  // The two integers form one lock key, so different engagements do not block each other. The call
  // waits until a holder's transaction ends, and PostgreSQL releases the lock at commit or
  // rollback. It binds just those writers that ask for it.
  session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(?::integer, ?::integer)"),
              {kSperrKlasseAbrechnung, einsatzID});
}

int ETransferAbrechnungDesEinsatzes(TnoxGlobals& session, int einsatzID)
{
  // Unassigned statements carry EinsatzID 0, so without this test a search for 0 would return some
  // unassigned statement as if it were the engagement's.
  if (einsatzID < 1)
    return 0;
  return ExecSQLInt(session, QStringLiteral("SELECT MIN(AbrechnungID) FROM Abrechnung WHERE EinsatzID = ?"),
                    {einsatzID});
}

bool ETransferStapelMoeglich(TnoxGlobals& session, int abrechnungID, int andereAbrechnungID)
{
  // A NULL in a compared column makes the condition unknown, which leads to the ELSE branch and so
  // to false.
  return ExecSQLInt(session,
                    QStringLiteral("SELECT CASE WHEN a.LMSatz = b.LMSatz AND a.MwStSatz = b.MwStSatz "
                                   "AND dbo.fnSpielwoche(a.TerminVon::timestamp, 1) "
                                   "= dbo.fnSpielwoche(b.TerminVon::timestamp, 1) "
                                   "AND dbo.fnSpielwoche(a.TerminBis::timestamp, 1) "
                                   "= dbo.fnSpielwoche(b.TerminBis::timestamp, 1) THEN 1 ELSE 0 END "
                                   "FROM Abrechnung a, Abrechnung b WHERE a.AbrechnungID = ? AND b.AbrechnungID = ?"),
                    {abrechnungID, andereAbrechnungID})
         == 1;
}

int ETransferZuordnen(TnoxGlobals& session, int abrechnungID, int einsatzID)
{
  if (einsatzID < 1)
    throw ENoxError(QStringLiteral("Es ist kein Einsatz gewählt. Es wurde nichts zugewiesen."));
  int vorhanden = 0;
  RunTransactionRetryingOnce(session, [&] {
    ETransferEinsatzSperren(session, einsatzID);
    // Read only after the lock is held; read earlier, the answer could be outdated by the time of
    // the write.
    vorhanden = ETransferAbrechnungDesEinsatzes(session, einsatzID);
    // Not an error: the caller gets the key of the statement already there and can go on to
    // ETransferStapelMachen.
    if (vorhanden > 0)
      return true;
    // The engagement's lock does not cover the statement, which someone may be assigning to a
    // different engagement under a different lock. The conditions for a free statement therefore
    // stand in the update itself, and no returned row means it is no longer free.
    if (Schreiben(session,
                  QStringLiteral("UPDATE Abrechnung SET EinsatzID = ? WHERE AbrechnungID = ? AND EinsatzID < 1 "
                                 "AND StapelmasterID = 0 AND IstStapelMaster = 0 RETURNING AbrechnungID"),
                  {einsatzID, abrechnungID})
        == 0)
      throw ENoxError(kNichtMehrFrei);
    return true;
  });
  return vorhanden;
}

// Recomputes from the members instead of adding to the old totals, so running it again gives the
// same result. Members with a Kasse of 1000 and 500 give the master 1500. The grouped subquery
// yields no row for a master without members, which then keeps its figures.
void ETransferStapelSummieren(TnoxGlobals& session, int masterID)
{
  // the master's FFA rate and second RZ rate stay as they are
  ExecSQLCommand(
      session,
      QStringLiteral(
          "UPDATE Abrechnung m SET Besucher = s.Besucher, Kasse = s.Kasse, TerminVon = s.TerminVon, "
          "TerminBis = s.TerminBis, LMSatz = s.LMSatz, MwStSatz = s.MwStSatz, Reklame = s.Reklame, SPIO = s.SPIO, "
          "Trailer = s.Trailer, Fracht = s.Fracht, Garantie = s.Garantie, Freikarten = s.Freikarten, FFA = s.FFA, "
          "TheaterNetto = s.TheaterNetto, Filmmiete = s.Filmmiete, RZ = s.RZ, IKZ = s.IKZ, MwSt = s.MwSt, "
          "Rechnungsbetrag = s.Rechnungsbetrag, RZ2 = s.RZ2, MwStEnthalten = s.MwStEnthalten "
          "FROM (SELECT StapelmasterID, COALESCE(sum(Besucher), 0) AS Besucher, COALESCE(sum(Kasse), 0) AS Kasse, "
          "COALESCE(sum(SPIO), 0) AS SPIO, COALESCE(sum(Reklame), 0) AS Reklame, "
          "COALESCE(sum(Fracht), 0) AS Fracht, COALESCE(sum(Garantie), 0) AS Garantie, "
          "COALESCE(sum(Freikarten), 0) AS Freikarten, COALESCE(sum(TheaterNetto), 0) AS TheaterNetto, "
          "COALESCE(sum(Filmmiete), 0) AS Filmmiete, COALESCE(sum(RZ), 0) AS RZ, COALESCE(sum(RZ2), 0) AS RZ2, "
          "COALESCE(sum(IKZ), 0) AS IKZ, COALESCE(sum(MwSt), 0) AS MwSt, "
          "COALESCE(sum(Rechnungsbetrag), 0) AS Rechnungsbetrag, COALESCE(sum(Trailer), 0) AS Trailer, "
          "COALESCE(sum(FFA), 0) AS FFA, sum(MwStEnthalten) AS MwStEnthalten, min(LMSatz) AS LMSatz, "
          "min(MwStSatz) AS MwStSatz, min(TerminVon) AS TerminVon, max(TerminBis) AS TerminBis "
          "FROM Abrechnung WHERE StapelmasterID = ? GROUP BY StapelmasterID) s "
          "WHERE m.AbrechnungID = s.StapelmasterID"),
      {masterID});
}

int ETransferStapelMachen(TnoxGlobals& session, int abrechnungID, int einsatzID)
{
  int master = 0;
  RunTransactionRetryingOnce(session, [&] {
    ETransferEinsatzSperren(session, einsatzID);
    // The engagement may carry something else by now than when the user chose, so the partner is
    // determined afresh under the lock.
    const int zugewiesen = ETransferAbrechnungDesEinsatzes(session, einsatzID);
    if (zugewiesen == 0)
      throw ENoxError(QStringLiteral("Dem Einsatz ist inzwischen keine Abrechnung mehr zugewiesen. Es wurde kein "
                                     "Stapel gemacht."));
    // FOR UPDATE holds the row until the transaction ends. The later update that makes it a member
    // has no condition of its own and relies on this check.
    const QVariantList frei = ExecSQLRow(session,
                                         QStringLiteral("SELECT AbrechnungID FROM Abrechnung WHERE AbrechnungID = ? "
                                                        "AND EinsatzID < 1 AND StapelmasterID = 0 "
                                                        "AND IstStapelMaster = 0 FOR UPDATE"),
                                         {abrechnungID});
    if (frei.isEmpty())
      throw ENoxError(kNichtMehrFrei);
    // Against an existing master the comparison uses the master's totals row: its lowest rates,
    // earliest start and latest end.
    if (!ETransferStapelMoeglich(session, abrechnungID, zugewiesen))
      throw ENoxError(kKeinStapel);

    if (ExecSQLInt(session, QStringLiteral("SELECT IstStapelMaster FROM Abrechnung WHERE AbrechnungID = ?"),
                   {zugewiesen})
        != 0) {
      // An existing master already carries the engagement, so just the new member and the totals
      // have to be written.
      master = zugewiesen;
    } else {
      // the master takes file, booking number, film, cinema and period of the statement being
      // added; its figures are the totals written below
      master = ExecSQLInt(
          session,
          QStringLiteral(
              "INSERT INTO Abrechnung (IstStapelMaster, eTransferDateiID, EinsatzID, TB, TBNr, TBWoche, TBJahr, "
              "FilmID, FilmNr, BetreiberNr, TheaterID, HausID, HausFFANr, FNO, BetreiberStNr, VerleihStNr, UStNr, "
              "EDINr, TerminVon, TerminBis, LMSatz, SPIO, Reklame, Trailer, Fracht, FFASatz, MwStSatz, Garantie, "
              "Besucher, Kasse, Freikarten, FFA, TheaterNetto, Filmmiete, RZ, IKZ, MwSt, Rechnungsbetrag, RZ2P, RZ2, "
              "Rechnungsnummer, ImportNotiz) "
              "SELECT 1, eTransferDateiID, 0, TB, TBNr, TBWoche, TBJahr, FilmID, 0, 0, TheaterID, HausID, 0, '', '', "
              "'', '', 0, TerminVon, TerminBis, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '' "
              "FROM Abrechnung WHERE AbrechnungID = ? RETURNING AbrechnungID"),
          {abrechnungID});
      // The engagement is taken from the old statement before the master gets it, because the
      // unique index on EinsatzID would refuse two holders. With statement 70 on engagement 9 and
      // a new master 90, 70 first becomes a member of 90, and then 90 takes engagement 9.
      ExecSQLCommand(session,
                     QStringLiteral("UPDATE Abrechnung SET EinsatzID = 0, StapelmasterID = ? WHERE AbrechnungID = ?"),
                     {master, zugewiesen});
      Schreiben(session,
                QStringLiteral("UPDATE Abrechnung SET EinsatzID = ? WHERE AbrechnungID = ? "
                               "RETURNING AbrechnungID"),
                {einsatzID, master});
    }
    ExecSQLCommand(session,
                   QStringLiteral("UPDATE Abrechnung SET EinsatzID = 0, StapelmasterID = ? WHERE AbrechnungID = ?"),
                   {master, abrechnungID});
    // Comes last because the totals are read through StapelmasterID; a new master holds zeros
    // until then.
    ETransferStapelSummieren(session, master);
    return true;
  });
  return master;
}

int ETransferZuweisungEntfernen(TnoxGlobals& session, int abrechnungID)
{
  int erstes = 0;
  RunTransactionRetryingOnce(session, [&] {
    // The block may run a second time after a deadlock, and a member found in the first attempt
    // must not survive into the result.
    erstes = 0;
    const QString lesen = QStringLiteral("SELECT EinsatzID, IstStapelMaster FROM Abrechnung WHERE AbrechnungID = ?");
    // the engagement's lock first, as every assignment takes it, then the statement's row
    const QVariantList zuvor = ExecSQLRow(session, lesen, {abrechnungID});
    // A statement that is already gone counts as done, and the function returns 0.
    if (zuvor.isEmpty())
      return true;
    if (zuvor.at(0).toInt() > 0)
      ETransferEinsatzSperren(session, zuvor.at(0).toInt());
    // Read again because the row may have changed while the code waited for the lock; the branch
    // below goes by this second reading.
    const QVariantList zeile = ExecSQLRow(session, lesen + QStringLiteral(" FOR UPDATE"), {abrechnungID});
    if (zeile.isEmpty())
      return true;
    if (zeile.at(1).toInt() == 1) {
      // Has to be read before the next update, which clears the link by which the members are
      // found.
      erstes = ExecSQLInt(session, QStringLiteral("SELECT MIN(AbrechnungID) FROM Abrechnung WHERE StapelmasterID = ?"),
                          {abrechnungID});
      // The members are released before their master is deleted. They have carried no engagement
      // since they joined, so with StapelmasterID 0 they are free again.
      ExecSQLCommand(session, QStringLiteral("UPDATE Abrechnung SET StapelmasterID = 0 WHERE StapelmasterID = ?"),
                     {abrechnungID});
      ExecSQLCommand(session, QStringLiteral("DELETE FROM Abrechnung WHERE AbrechnungID = ?"), {abrechnungID});
    } else {
      ExecSQLCommand(session, QStringLiteral("UPDATE Abrechnung SET EinsatzID = 0 WHERE AbrechnungID = ?"),
                     {abrechnungID});
    }
    return true;
  });
  return erstes;
}

QString ETransferKeinStapelText()
{
  return kKeinStapel;
}

void ETransferTheaterEntfernen(TnoxGlobals& session, int abrechnungID, int theaterID, int nummer)
{
  TTransactionScope transaktion(session);
  // With nummer 1234 the statement gets FNO "1234" and HausFFANr 123401, which ETransferHausSuchen
  // would take apart into cinema 1234 and screen 1.
  ExecSQLCommand(session,
                 QStringLiteral("UPDATE Abrechnung SET EinsatzID = 0, TheaterID = 0, HausID = 0, FNO = ?, "
                                "HausFFANr = ? WHERE AbrechnungID = ?"),
                 {QString::number(nummer), nummer * 100 + 1, abrechnungID});
  ExecSQLCommand(session, QStringLiteral("UPDATE Theater SET FFANr = 0 WHERE TheaterID = ?"), {theaterID});
  transaktion.Commit();
}

void ETransferFilmEntfernen(TnoxGlobals& session, int abrechnungID, int filmID)
{
  TTransactionScope transaktion(session);
  // Film 57 leaves the statement with release number 10057. Both updates share one transaction, so
  // statement and film change together.
  ExecSQLCommand(session,
                 QStringLiteral("UPDATE Abrechnung SET EinsatzID = 0, FilmID = 0, EDINr = ? WHERE AbrechnungID = ?"),
                 {filmID + 10000, abrechnungID});
  ExecSQLCommand(session, QStringLiteral("UPDATE Film SET EDINr = 666 WHERE FilmID = ?"), {filmID});
  transaktion.Commit();
}
