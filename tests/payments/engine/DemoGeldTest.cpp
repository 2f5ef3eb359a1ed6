// The demo database, which every test starts from and a new user judges the program by: its
// engagements' money reads the same in the settlement, the journal, the bookkeeping tables, the
// export, the open-item lists, the dunning letters and the licence settlement. And the check
// itself: a difference names the engagement, the two sources and both figures.

#include "support/GeldPruefung.h"
#include "support/TestDatabase.h"

#include "framework/db/noxFunctions.h"

#include <gtest/gtest.h>

namespace {

class TDemoGeld : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    OhneGeldPruefung("prüft selbst; die Fälle der Prüfung verderben das Geld absichtlich");
  }
};

TEST_F(TDemoGeld, EveryEngagementsMoneyAgreesEverywhere)
{
  const QStringList unterschiede = GeldPruefung(Session());
  EXPECT_TRUE(unterschiede.isEmpty()) << GeldPruefungText(unterschiede).toStdString();
}

TEST_F(TDemoGeld, TheCheckNamesEngagementSourcesAndBothFigures)
{
  struct TFall
  {
    const char* Name;
    const char* Sql; // the fault, written past the database's rules
    QStringList Erwartet;
  };
  const TFall faelle[] = {
      // a journal line of film rent that no settlement wrote: journal and bookkeeping disagree; the
      // export states the documents and so stays as it was
      {"stray journal line",
       "INSERT INTO Fibu (EinsatzID, BetreiberID, GruppeID, BelegID, Buchungsdatum, Buchungsperiode, NettoBetrag, "
       "MwSt, BruttoBetrag, MwStID) SELECT EinsatzID, BetreiberID, 1, EinsatzID, current_date, "
       "to_char(current_date, 'YYYYMM')::integer, 10, 1.90, 11.90, 5 FROM Einsatz WHERE EinsatzID = 1",
       {QStringLiteral("1-1/26: Rechnungsbetrag qryEinsatz 8.930,56 ≠ Journal 8.942,46"),
        QStringLiteral("1-1/26: Restbetrag qryEinsatz 4.430,56 ≠ Journal 4.442,46"),
        QStringLiteral("1-1/26: Rechnungsbetrag qryEinsatz 8.930,56 ≠ AbrechnungenBuH/Offene Posten (BuH) 8.942,46"),
        QStringLiteral("1-1/26: Restbetrag qryEinsatz 4.430,56 ≠ AbrechnungenBuH/Offene Posten (BuH) 4.442,46")}},
      // a remainder written over the computed one: the engagement's figures leave the journal's
      {"remainder written by hand",
       "UPDATE EinsatzBerechnet SET Restbetrag = 0 WHERE EinsatzID = 1",
       {QStringLiteral("1-1/26: Restbetrag qryEinsatz 0,00 ≠ Journal 4.430,56"),
        QStringLiteral("1-1/26: Restbetrag qryEinsatz 0,00 ≠ AbrechnungenBuH/Offene Posten (BuH) 4.430,56")}},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    ExecSQLOhneTrigger(QString::fromUtf8(fall.Sql));
    EXPECT_EQ(GeldPruefung(Session()), fall.Erwartet);
    // back to the demo's state for the next case
    ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = 1 AND BruttoBetrag = 11.90"));
    ExecSQLOhneTrigger(QStringLiteral("SELECT fnEinsatzBerechnen(1)"));
  }
}

} // namespace
