// The journal window's monthly evaluation built without its window over the demo's journal: the
// condition narrows the settlements and the journal copies follow them within the span, and a
// build that fails leaves every table of the last good one.

#include "payments/engine/AbrechnungenBuHTempTable.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

namespace {

// Tests build the evaluation through MonatsauswertungAufbauen and then count rows with plain SQL.
// The selection names the table with a leading #, while the counts read it under this tmp_ name,
// so the two spellings must stay in step.
const QString kTabelle = QStringLiteral("tmp_AbrechnungenBuHModul");

class TMonatsauswertungTest : public TDatabaseTest
{
protected:
  // fPeriode holds year and month as one number. Periods with equally many engagements resolve to
  // the later one, and an empty view gives 0, which each test rejects before building.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // the demo's month with film-rent lines of the most engagements
    fPeriode = ExecSQLInt(QStringLiteral("SELECT COALESCE((SELECT Buchungsperiode FROM qryFibuFilmmieten GROUP BY 1 "
                                         "ORDER BY count(DISTINCT EinsatzID) DESC, 1 DESC LIMIT 1), 0)"));
  }

  // Splits the period by 100: 202603 gives Monat 3 and Jahr 2026.
  TAbrechnungenBuHAuswahl Auswahl(int modus, bool diff) const
  {
    return {.Tabelle = QStringLiteral("#AbrechnungenBuHModul"),
            .FirmaID = -1,
            .Monat = fPeriode % 100,
            .Jahr = fPeriode / 100,
            .Modus = modus,
            .Diff = diff};
  }

  // Each pair is the view read from and the table its copy goes into; the first test compares the
  // two by count.
  static QList<TAbrechnungenBuHJournal> Journal()
  {
    return {{QStringLiteral("qryFibuFilmmieten"), QStringLiteral("tmp_FibuFilmmieten")},
            {QStringLiteral("qryFibuZahlungen"), QStringLiteral("tmp_FibuZahlungen")}};
  }

  // The condition is appended as it stands, so it must bring its own leading space and WHERE; left
  // empty, it counts the whole table.
  static int Zeilen(const QString& tabelle, const QString& bedingung = QString())
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM ") + tabelle + bedingung);
  }

  int fPeriode = 0;
};

} // namespace

TEST_F(TMonatsauswertungTest, TheConditionNarrowsTheSettlementsAndTheJournalFollowsThemWithinTheSpan)
{
  ASSERT_GT(fPeriode, 0);
  struct TFall
  {
    const char* Name;
    int Modus;
    bool Diff;
  };
  const TFall faelle[] = {{"every settlement up to the month's end", 1, false},
                          {"the month's settlements with differences", 2, true}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    MonatsauswertungAufbauen(Session(), Auswahl(fall.Modus, fall.Diff), QString(), Journal());
    // With fewer than two rows the narrowing to one engagement below would prove nothing.
    ASSERT_GE(Zeilen(kTabelle), 2);
    const int einsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM ") + kTabelle);
    const TAbrechnungenBuHZeitraum z = MonatsauswertungAufbauen(
        Session(), Auswahl(fall.Modus, fall.Diff), QStringLiteral(" WHERE EinsatzID = %1").arg(einsatz), Journal());
    EXPECT_EQ(z.Bis, fPeriode);
    EXPECT_EQ(Zeilen(kTabelle), 1);
    // Together with the total of 1 above, this shows that the one row left is the chosen
    // engagement's.
    EXPECT_EQ(Zeilen(kTabelle, QStringLiteral(" WHERE EinsatzID = %1").arg(einsatz)), 1);
    // Only the case with differences has a lower bound. For engagement 12 and Bis 202603 the other
    // case ends at "EinsatzID = 12 AND Buchungsperiode <= 202603", so older journal rows count
    // too.
    const QString spanne = QStringLiteral(" WHERE EinsatzID = %1 AND Buchungsperiode <= %2%3")
                               .arg(einsatz)
                               .arg(z.Bis)
                               .arg(fall.Diff ? QStringLiteral(" AND Buchungsperiode >= %1").arg(z.Von) : QString());
    for (const TAbrechnungenBuHJournal& j : Journal())
      EXPECT_EQ(Zeilen(j.Tabelle), Zeilen(j.View, spanne)) << j.View.toStdString();
    // Equal counts would also hold if view and copy were both empty.
    EXPECT_GT(Zeilen(QStringLiteral("tmp_FibuFilmmieten")), 0);
  }
  EXPECT_FALSE(Session().InTransaction());
}

TEST_F(TMonatsauswertungTest, AFailingBuildLeavesEveryTableOfTheLastGoodOne)
{
  ASSERT_GT(fPeriode, 0);
  MonatsauswertungAufbauen(Session(), Auswahl(1, false), QString(), Journal());
  // The mark identifies the rows of this build: a rebuilt table could happen to have the same
  // number of rows, but not this text.
  ExecSQLCommand(QStringLiteral("UPDATE ") + kTabelle + QStringLiteral(" SET Info = 'letzter Bau'"));
  const int einsaetze = Zeilen(kTabelle);
  const int filmmieten = Zeilen(QStringLiteral("tmp_FibuFilmmieten"));
  const int zahlungen = Zeilen(QStringLiteral("tmp_FibuZahlungen"));
  ASSERT_GT(filmmieten, 0);

  // the condition names a column the table does not have: the server refuses the narrowing, after
  // the journal copies were dropped and the settlement table rebuilt
  ExpectThrows<ENoxDatabaseError>([&] {
    // Mode and difference flag also differ from the good build, so leftovers of the failed one are
    // more likely to show in the counts.
    MonatsauswertungAufbauen(Session(), Auswahl(2, true), QStringLiteral(" WHERE KeineSpalte = 1"), Journal());
  });
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(Zeilen(kTabelle), einsaetze);
  EXPECT_EQ(Zeilen(kTabelle, QStringLiteral(" WHERE Info = 'letzter Bau'")), einsaetze);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_FibuFilmmieten")), filmmieten);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_FibuZahlungen")), zahlungen);
}
