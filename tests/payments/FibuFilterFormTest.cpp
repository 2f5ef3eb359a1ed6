// The journal's criteria filter: its tree with and without a choice of company, and the export
// stamp that the journal's export writes as the value its "Exportdatum" offers.

#include "payments/accounting/FibuFilterFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/util/noxTypes.h"
#include "support/SessionCaches.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtWidgets/QTreeWidget>

namespace {

// Opens the journal's filter form against the test database and checks which criteria its tree
// offers and which values the export date criterion yields. The fixture loads the session's caches
// before a form is built and drops them before the database is torn down. One test compares the
// trees for one and for two companies; the other writes stamped journal lines and runs the query
// that the criterion itself holds.
class TFibuFilterFormTest : public TDatabaseTest
{
protected:
  // the master-data lists read the caches
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = LoadSessionCaches(Session());
  }
  void TearDown() override
  {
    // the caches serve the session: they go first
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // Reads the criteria directly below the root in tree order and does not descend further. The
  // cast is unchecked, so each child there has to be a TFilterTreeItem.
  static QList<int> Ids(TFibuFilterForm& form)
  {
    QList<int> ids;
    QTreeWidgetItem* root = form.TreeView()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      ids << static_cast<TFilterTreeItem*>(root->child(i))->Kriterium()->GUID;
    return ids;
  }

  std::unique_ptr<TVirtualTableData> fCaches;
};

TEST_F(TFibuFilterFormTest, TheCompanyCriterionExistsOnlyWithSeveralCompanies)
{
  const QList<int> ohneFirma{80002, 80005, 80006, 80007, 80025, 80023, 80024, 80008, 80009, 80026, 80028, 80029,
                             80032, 80031, 80033, 80030, 80020, 80021, 80010, 80011, 80012, 80027, 80013, 80014};
  // The count is set before the form is built, and the other count gets a form of its own further
  // down.
  Session().FirmaCount = 1;
  TFibuFilterForm eine;
  EXPECT_EQ(eine.windowTitle(), QStringLiteral("BuH-Filter"));
  EXPECT_EQ(eine.TreeView()->topLevelItem(0)->text(0), QStringLiteral("Filter"));
  EXPECT_EQ(Ids(eine), ohneFirma);
  EXPECT_TRUE(eine.TreeView()->topLevelItem(0)->isExpanded());

  Session().FirmaCount = 2;
  TFibuFilterForm zwei;
  // The lists compare in order, so the company criterion has to come first and the other 24 keep
  // their sequence.
  EXPECT_EQ(Ids(zwei), QList<int>{80015} + ohneFirma);
  EXPECT_EQ(zwei.FindKriteriumNode(FibuFilterID::Firma)->text(0), QStringLiteral("Firma"));
}

TEST_F(TFibuFilterFormTest, AnExportStampIsOfferedAsExportdatumWithOneValue)
{
  OhneGeldPruefung("Journalzeilen ohne Beträge von Hand gesetzt, nur für den Exportstempel");
  // Two lines of different groups share one stamp, so the criterion's query has to fold them into
  // a single value.
  ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, Exportstempel, Buchungsdatum) VALUES "
                                "(1, 1, '2031-04-30 17:05:00', '2031-04-30'), (1, 4, '2031-04-30 17:05:00', "
                                "'2031-04-30')"));
  // Lines without a stamp do not count here, because NULL = NULL is not true in SQL.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Fibu WHERE Exportdatum = Exportstempel")), 2);
  // the column follows the stamp and takes no value of its own
  EXPECT_THROW(ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Exportdatum = localtimestamp")), ENoxError);

  TFibuFilterForm form;
  const TFilterKriterium* export_ = form.FindKriteriumNode(FibuFilterID::Exportdatum)->Kriterium();
  EXPECT_TRUE(export_->SingleData);
  QSqlQuery werte = Session().Run(export_->SQL);
  QStringList stempel;
  while (werte.next())
    stempel << werte.value(0).toDateTime().toString(Qt::ISODate);
  EXPECT_EQ(stempel, QStringList{QStringLiteral("2031-04-30T17:05:00")});
}

} // namespace
