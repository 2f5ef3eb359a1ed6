// The film store of each live engagement in its play week, as the box-office window's film-store
// criterion reads it: the depot and play-week key of the dispatch list, row for row.

#include "SchemaFixture.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"

namespace {

class TSchemaBoxofficeView : public TSchemaTest
{};

TEST_F(TSchemaBoxofficeView, FilmStoreBaseGivesTheDispatchListsDepotAndPlayWeek)
{
  const int digital = InsertKey(QStringLiteral("INSERT INTO Filmlager (Filmlager, FilmlagerKuerzel) VALUES "
                                               "('Digitallager', 'Dig') RETURNING FilmlagerID"));
  ExecSQLCommand(QStringLiteral("UPDATE Film SET DigitallagerID = ? WHERE FilmID = ?"), {digital, fFilmID});
  const int woche1 = NewEinsatz(fFilmID, fCinema, 990, 1, QStringLiteral("2026-03-05"));
  const int woche2 = NewEinsatz(fFilmID, fCinema, 990, 2, QStringLiteral("2026-03-12"));
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = 1 WHERE TBNr = 990 AND TBJahr = 2026"));
  // Austria's week starts on Friday: its key stays the Thursday
  const TCinema wien = NewCinema(QStringLiteral("Wienkino"), 2);
  ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2"));
  const int austria = NewEinsatz(fFilmID, wien, 991, 1, QStringLiteral("2026-03-06"));
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = 1 WHERE TBNr = 991 AND TBJahr = 2026"));

  const auto zeile = [](int einsatzID) {
    return ExecSQLString(QStringLiteral("SELECT string_agg(FilmlagerID || '|' || Spielwoche, ';') "
                                        "FROM qryVersandlisteBasis WHERE EinsatzID = ?"),
                         {einsatzID});
  };
  const QString lager = QString::number(digital);
  EXPECT_EQ(zeile(woche1), lager + QStringLiteral("|2026-03-05"));
  EXPECT_EQ(zeile(woche2), lager + QStringLiteral("|2026-03-12"));
  EXPECT_EQ(zeile(austria), lager + QStringLiteral("|2026-03-05"));
  // the condition the window builds finds the depot's engagements of one week only
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM qryVersandlisteBasis WHERE FilmlagerID = ? "
                                   "AND (Spielwoche = '2026-03-05') AND EinsatzID IN (?, ?, ?)"),
                    {digital, woche1, woche2, austria}),
            2);
  // a cancelled week has no depot to send from
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = current_date WHERE EinsatzID = ?"), {woche2});
  EXPECT_EQ(zeile(woche2), QString());
}

} // namespace
