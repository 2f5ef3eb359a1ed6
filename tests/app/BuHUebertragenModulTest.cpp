// The engagement window's "Diesen Einsatz ins BuH Modul übertragen" in the started program: the
// registered service books what the engagement's journal lacks, and only that.

#include "StartedProgramTest.h"
#include "engagements/EinsatzServices.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "support/ZahlungOhneJournal.h"

namespace {

class TBuHUebertragenModulTest : public TStartedProgramTest
{};

TEST_F(TBuHUebertragenModulTest, TransferBooksWhatTheJournalLacksOnce)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(EinsatzServices().BuHUebertragen);
  // a payment whose journal line is taken out after the commit, as one from before the journal
  int zahlung = 0;
  {
    TTransactionScope scope(*noxGlobals);
    zahlung = ExecSQL(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                     "VALUES (2, current_date, 33.00, 1) RETURNING ZahlungID"));
    scope.Commit();
  }
  ZahlungAusDemJournal(zahlung);
  const QString zeilen = QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = 4 AND BelegID = ?");
  const QString alle = QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = 2");
  ASSERT_EQ(ExecSQL(zeilen, {zahlung}), 0);

  EinsatzServices().BuHUebertragen(2);
  EXPECT_EQ(ExecSQL(zeilen, {zahlung}), 1);
  const int danach = ExecSQL(alle);
  EinsatzServices().BuHUebertragen(2);
  EXPECT_EQ(ExecSQL(alle), danach) << "a second transfer finds nothing to book";
}

} // namespace
