// Lists read in pages: the list model asks its source only for the pages a view shows, holds a few
// of them and answers ids from them; a list window that opts in reads its database statement in
// pages in a total order, finds a row of an id and a caption on the server, keeps the placeholder
// of an empty list, and fills only the rows shown.

#include "framework/display/noxListRowSource.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayForm.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/FilterFormUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

namespace {

// The offsets 600 and 800 written out in the tests below fit a page of 200 rows: row 700 lies in
// the page from 600, row 999 in the page from 800. Another page size needs them worked out anew.
constexpr int kSeite = TnoxDisplayListModel::kPageSize;

// Rows "Zeile <n>" with id 1000 + n; it notes the first row of every page asked for and every id
// looked up.
class TZaehlendeQuelle : public TnoxListRowSource
{
public:
  explicit TZaehlendeQuelle(int zeilen) : fZeilen(zeilen) {}

  // -1 stands for "not counted yet", which the model must tell apart from 0, an empty list.
  int RowCount() const override { return Gezaehlt ? fZeilen : -1; }
  // counted again with `zeilen` rows now
  void Zaehlen(int zeilen)
  {
    fZeilen = zeilen;
    Gezaehlt = true;
  }
  std::vector<TnoxListItem> Rows(int offset, int count) override
  {
    // Noted before the failure below, so that a read that throws is in the list as well.
    Seiten << offset;
    if (Fehler)
      throw ENoxError(QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen."));
    std::vector<TnoxListItem> zeilen;
    // The smaller bound cuts the last page short: with 7 rows, offset 0 and a count of 200 this
    // gives rows 0 to 6. An offset past the end gives an empty page.
    for (int row = offset; row < std::min(fZeilen, offset + count); ++row)
      zeilen.push_back({1000 + row, QStringLiteral("Zeile %1").arg(row), {QStringLiteral("Text %1").arg(row)}});
    return zeilen;
  }
  // The reverse of the ids given out by Rows(): with 1000 rows, 1700 is row 700, while 42 and 2000
  // lie outside and give -1.
  int RowOfID(int id) override
  {
    GefragteIDs << id;
    return id >= 1000 && id < 1000 + fZeilen ? id - 1000 : -1;
  }
  int FirstRowStartingWith(const QString&) override { return -1; }

  QList<int> Seiten;
  QList<int> GefragteIDs;
  // Makes Rows() throw, as a lost connection would.
  bool Fehler = false;
  bool Gezaehlt = true;

private:
  int fZeilen;
};

class TSeitenModellTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Modell.SetColumns({QStringLiteral("Name"), QStringLiteral("Text")});
    Modell.SetSource(&Quelle);
  }
  // Goes through data() as a view does, so asking for a text also makes the model read the row's
  // page if it is not held. Several tests call it for that effect and drop the result.
  QString Text(int row, int column = 0) const { return Modell.data(Modell.index(row, column)).toString(); }

  // Declared before Modell and so destroyed after it: the model keeps a pointer to this source.
  TZaehlendeQuelle Quelle{1000};
  TnoxDisplayListModel Modell;
};

TEST_F(TSeitenModellTest, AViewReadsOnlyThePagesItShows)
{
  QTreeView view;
  // With uniform heights the view takes the height of one row for all. Otherwise it may ask the
  // model about rows out of sight, and their pages would be read too.
  view.setUniformRowHeights(true);
  view.setModel(&Modell);
  view.resize(400, 300);
  view.show();
  QApplication::processEvents();
  EXPECT_EQ(Modell.rowCount(), 1000);
  EXPECT_EQ(Quelle.Seiten, QList<int>{0}) << "the first screen is the first page";

  // The jump goes straight to the page of row 999, which starts at 800. The pages from 200, 400
  // and 600 are passed over and must not be read.
  view.scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(Quelle.Seiten, (QList<int>{0, 800}));
  EXPECT_EQ(Text(999), QStringLiteral("Zeile 999"));
  EXPECT_EQ(Text(850, 1), QStringLiteral("Text 850"));
  EXPECT_EQ(Modell.ID(801), 1801);
  EXPECT_EQ(Quelle.Seiten, (QList<int>{0, 800})) << "a held page is not read again";
}

TEST_F(TSeitenModellTest, TheLeastRecentlyUsedPageIsDroppedFirst)
{
  // Reads one row out of each page until the model holds as many pages as it keeps.
  for (int seite = 0; seite < TnoxDisplayListModel::kPagesKept; ++seite)
    Text(seite * kSeite);
  Text(5); // page 0 used again: page 1 is now the oldest
  EXPECT_EQ(Quelle.Seiten.size(), TnoxDisplayListModel::kPagesKept);
  // One page more than the model keeps, so one has to go. Page 1 is the one unused for longest,
  // because page 0 was touched again just before.
  Text(TnoxDisplayListModel::kPagesKept * kSeite);
  // From here on the list shows just the reads that follow. Page 0 is tried before page 1, since
  // reading page 1 anew pushes out another page.
  Quelle.Seiten.clear();
  Text(7);
  EXPECT_TRUE(Quelle.Seiten.isEmpty()) << "page 0 stayed";
  Text(kSeite + 1);
  EXPECT_EQ(Quelle.Seiten, QList<int>{kSeite}) << "page 1 was dropped";
}

TEST_F(TSeitenModellTest, RowOfAnIdComesFromTheHeldRowsElseFromTheSource)
{
  // Brings the ids 1000 to 1199 into the model, so that 1005 below can be answered without the
  // source.
  Text(0);
  EXPECT_EQ(Modell.RowOfID(1005), 5);
  EXPECT_TRUE(Quelle.GefragteIDs.isEmpty());
  // This id is in no held page. The source names row 700, and the model then reads the page around
  // it, from 600.
  EXPECT_EQ(Modell.RowOfID(1700), 700);
  EXPECT_EQ(Quelle.GefragteIDs, QList<int>{1700});
  EXPECT_EQ(Quelle.Seiten, (QList<int>{0, 600})) << "the found row's page is read with it";
  EXPECT_EQ(Modell.RowOfID(1700), 700);
  EXPECT_EQ(Quelle.GefragteIDs, QList<int>{1700}) << "then held";
  EXPECT_EQ(Modell.RowOfID(42), -1);
}

TEST_F(TSeitenModellTest, SetItemChangesTheHeldRowAndANewSourceDropsThePages)
{
  Text(3);
  // One changed row must give one signal, although the caption and the text column both change.
  QSignalSpy geaendert(&Modell, &QAbstractItemModel::dataChanged);
  Modell.SetItem(3, {1003, QStringLiteral("neu"), {QStringLiteral("anders")}});
  EXPECT_EQ(geaendert.size(), 1);
  EXPECT_EQ(Text(3), QStringLiteral("neu"));
  EXPECT_EQ(Text(3, 1), QStringLiteral("anders"));
  EXPECT_EQ(Text(4), QStringLiteral("Zeile 4"));

  // Setting the same source again counts as a new one: the page with the changed row is dropped,
  // and page 0 is read a second time with the source's own text.
  Modell.SetSource(&Quelle);
  EXPECT_EQ(Text(3), QStringLiteral("Zeile 3"));
  EXPECT_EQ(Quelle.Seiten, (QList<int>{0, 0}));

  // a fill ends the reading from the source
  Modell.BeginFill();
  Modell.AddItem({7, QStringLiteral("eine"), {}});
  Modell.EndFill();
  EXPECT_EQ(Modell.Source(), nullptr);
  EXPECT_EQ(Modell.rowCount(), 1);
  EXPECT_EQ(Text(0), QStringLiteral("eine"));
}

TEST_F(TSeitenModellTest, APageThatCannotBeReadShowsEmptyRowsAndReportsOnce)
{
  QStringList fehler;
  // The model reads pages while a view asks for data, where an exception has no caller to catch
  // it. It is handed over as a pointer instead and rethrown here to get at its text.
  Modell.PageFailed = [&](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      fehler << QString::fromUtf8(e.what());
    }
  };
  Quelle.Fehler = true;
  EXPECT_EQ(Text(0), QString());
  EXPECT_EQ(Text(1), QString());
  // A row that could not be read answers with id 0. This is the third access to the failed page,
  // yet the list below holds one message.
  EXPECT_EQ(Modell.ID(2), 0);
  EXPECT_EQ(fehler, QStringList{QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen.")});
}

TEST_F(TSeitenModellTest, AnUncountedSourceShowsItsFirstPageUntilItIsCounted)
{
  TZaehlendeQuelle ungezaehlt{1000};
  ungezaehlt.Gezaehlt = false;
  Modell.SetSource(&ungezaehlt);
  // Without a count the model shows as many rows as the first page brought.
  EXPECT_EQ(Modell.rowCount(), kSeite);
  EXPECT_EQ(ungezaehlt.Seiten, QList<int>{0}) << "the first page is read with the source";
  EXPECT_EQ(Text(kSeite - 1), QStringLiteral("Zeile %1").arg(kSeite - 1));
  EXPECT_EQ(ungezaehlt.Seiten, QList<int>{0});

  QSignalSpy eingefuegt(&Modell, &QAbstractItemModel::rowsInserted);
  QSignalSpy entfernt(&Modell, &QAbstractItemModel::rowsRemoved);
  // RowCount() is still -1 here, so the call must leave the rows as they are.
  Modell.SourceCounted();
  EXPECT_EQ(eingefuegt.size(), 0) << "not counted yet";
  ungezaehlt.Zaehlen(1000);
  Modell.SourceCounted();
  ASSERT_EQ(eingefuegt.size(), 1);
  // Arguments 1 and 2 of rowsInserted are the first and last new row. The 200 rows shown stay and
  // 200 to 999 are added behind them, so a view keeps its selection and position.
  EXPECT_EQ(eingefuegt[0].value(1).toInt(), kSeite);
  EXPECT_EQ(eingefuegt[0].value(2).toInt(), 999);
  EXPECT_EQ(Modell.rowCount(), 1000);
  EXPECT_EQ(Text(999), QStringLiteral("Zeile 999"));

  // counted again after rows left the selection: the last rows go
  ungezaehlt.Zaehlen(990);
  Modell.SourceCounted();
  ASSERT_EQ(entfernt.size(), 1);
  EXPECT_EQ(entfernt[0].value(1).toInt(), 990);
  EXPECT_EQ(entfernt[0].value(2).toInt(), 999);
  EXPECT_EQ(Modell.rowCount(), 990);
}

TEST_F(TSeitenModellTest, AShortFirstPageIsTheWholeListAndAFailingOneLeavesTheModel)
{
  TZaehlendeQuelle kurz{7};
  kurz.Gezaehlt = false;
  Modell.SetSource(&kurz);
  // A first page with fewer rows than asked for, 7 against 200, shows that nothing follows, so the
  // row count is right even without counting.
  EXPECT_EQ(Modell.rowCount(), 7);
  EXPECT_EQ(Text(6), QStringLiteral("Zeile 6"));

  TZaehlendeQuelle kaputt{1000};
  kaputt.Gezaehlt = false;
  kaputt.Fehler = true;
  QSignalSpy zurueckgesetzt(&Modell, &QAbstractItemModel::modelReset);
  // An uncounted source is read inside SetSource(), and its failure reaches the caller rather than
  // PageFailed. The read must come before the model changes anything: no reset is signalled, and
  // the former source and its rows stay.
  EXPECT_THROW(Modell.SetSource(&kaputt), ENoxError);
  EXPECT_EQ(zurueckgesetzt.size(), 0);
  EXPECT_EQ(Modell.Source(), &kurz);
  EXPECT_EQ(Modell.rowCount(), 7);
}

// ---- a window reading its list in pages ----------------------------------------------------------

class TKeinFilter : public TFilterForm
{
public:
  // Answers at once, so that no test waits for a user in a modal dialog.
  int exec() override { return QDialog::Rejected; }
  QString GetSQLWhere() override { return {}; }
};

class TSeitenFenster : public TnoxDisplayForm
{
public:
  TSeitenFenster()
  {
    setObjectName(QStringLiteral("SeitenFenster"));
    ListDBQuerySQL = QStringLiteral("SELECT DSeite.DSeiteID ID, Name FROM DSeite");
    // Name alone leaves the order of equal names open, and pages cut from such an order could
    // repeat or miss rows. The key from ListPaging() settles it.
    ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY Name");
    DetailSQL = QStringLiteral("SELECT * FROM DSeite WHERE DSeiteID = :ID");
    ListModel().SetColumns({QStringLiteral("Name")});
    InitBasisForm();
  }

  // Counts the calls of FillListItem(), which shows how many rows were really built.
  int Gefuellt = 0;

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override
  {
    ++Gefuellt;
    item.Data = query.value(0).toInt();
    item.Caption = query.value(1).toString();
  }
  TnoxListPaging ListPaging() const override
  {
    // The key as the statement's tables know it, the name it has in the result, and the aggregates
    // worked out together with the row count. The first aggregate comes back as
    // AggregateValues().value(0).
    return {QStringLiteral("DSeite.DSeiteID"),
            QStringLiteral("ID"),
            {QStringLiteral("count(*) FILTER (WHERE Name = 'N3')")}};
  }
  TFilterForm* CreateFilterForm() override { return new TKeinFilter; }
};

class TSeitenFensterTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // seven names over 450 rows: every name on many rows, so only the key orders them
    Session().Run(QStringLiteral("CREATE TABLE DSeite (DSeiteID integer PRIMARY KEY, Name citext)"));
    // Inserted from 450 down to 1, so the order of storing runs against the key and cannot pass
    // for the right one by chance. Id 1 gets N2 (37 % 7), id 2 gets N4 (74 % 7).
    Session().Run(
        QStringLiteral("INSERT INTO DSeite SELECT i, 'N' || ((i * 37) % 7) FROM generate_series(450, 1, -1) i"));
    noxFormServices().ShowDatabaseError = [this](const QString&, const std::exception& e) {
      Meldungen << QString::fromUtf8(e.what());
    };
    Fenster = std::make_unique<TSeitenFenster>();
    Fenster->resize(600, 300);
  }
  void TearDown() override
  {
    // The window goes first, while the session and the message hook it may still use exist.
    Fenster.reset();
    ResetFormServices();
    TDatabaseTest::TearDown();
  }
  // Reads the whole list in one unpaged statement in the order the pages have to add up to: by
  // name, then by key.
  QList<int> Erwartet(const QString& where = QString())
  {
    QList<int> ids;
    QSqlQuery query = Session().Run(QStringLiteral("SELECT DSeiteID FROM DSeite") + where
                                    + QStringLiteral(" ORDER BY Name, DSeiteID"));
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  }
  // Asks for the id of each row and so makes the model read all pages it does not hold.
  QList<int> Gelistet() const
  {
    QList<int> ids;
    for (int row = 0; row < Fenster->ListModel().rowCount(); ++row)
      ids << Fenster->ListModel().ID(row);
    return ids;
  }

  QStringList Meldungen;
  std::unique_ptr<TSeitenFenster> Fenster;
};

TEST_F(TSeitenFensterTest, TheFirstShowFillsOnlyTheFirstPageAndAllRowsFollowInTheKeysOrder)
{
  Fenster->show();
  // the first page alone until the list has been painted: counting is as dear as reading it all
  ASSERT_NE(Fenster->ListRows(), nullptr);
  // No events have been processed since show(), so nothing is painted and the count has not
  // started.
  EXPECT_EQ(Fenster->ListRows()->RowCount(), -1);
  EXPECT_EQ(Fenster->ListModel().rowCount(), kSeite);
  EXPECT_LE(Fenster->Gefuellt, kSeite) << "only the rows shown are filled";
  EXPECT_EQ(Fenster->ActiveItem, Erwartet().value(0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Fenster->ListRows()->RowCount() >= 0; }, 5000))
      << "counted once it was painted";
  EXPECT_EQ(Fenster->ListModel().rowCount(), 450);
  EXPECT_LE(Fenster->Gefuellt, kSeite) << "the count fills no rows";
  EXPECT_EQ(Fenster->ListRows()->AggregateValues().value(0).toInt(),
            ExecSQLInt(QStringLiteral("SELECT count(*) FROM DSeite WHERE Name = 'N3'")));
  // the statement as the filters keep it, without the paging
  EXPECT_EQ(Fenster->ListQueryStatement(), QStringLiteral("SELECT DSeite.DSeiteID ID, Name FROM DSeite ORDER BY Name"));
  EXPECT_EQ(Gelistet(), Erwartet());
  // Checked after Gelistet() has walked the list to its end, so the current id is that of the last
  // row.
  EXPECT_EQ(Fenster->ListQueryCurrentID(), Erwartet().constLast());
}

TEST_F(TSeitenFensterTest, ARowOfAnIdAndASearchedCaptionAreFoundOnTheServer)
{
  Fenster->ListQuerySQLWhere = QStringLiteral(" WHERE DSeiteID <> 17");
  Fenster->show();
  QApplication::processEvents();
  const QList<int> erwartet = Erwartet(QStringLiteral(" WHERE DSeiteID <> 17"));
  // Row 420 lies in the third page, which has not been read yet, so selecting its id needs the
  // server to name the row.
  const int weitHinten = erwartet.value(420);
  Fenster->SelectListItem(weitHinten);
  EXPECT_EQ(Fenster->ListView->currentIndex().row(), 420);
  EXPECT_EQ(Fenster->ActiveItem, weitHinten);

  // Typed in lower case, yet it must find "N5". Of the many rows with that name the first in list
  // order counts, which is the lowest key: id 6, as 6 * 37 % 7 = 5.
  QTest::keyClicks(Fenster->ListSearchEdit, QStringLiteral("n5"));
  const int erstesN5 = ExecSQLInt(
      QStringLiteral("SELECT DSeiteID FROM DSeite WHERE Name = 'N5' AND DSeiteID <> 17 ORDER BY DSeiteID LIMIT 1"));
  EXPECT_EQ(Fenster->ActiveItem, erstesN5);
  EXPECT_EQ(Fenster->ListView->currentIndex().row(), erwartet.indexOf(erstesN5));
  EXPECT_TRUE(Meldungen.isEmpty()) << Meldungen.join(QLatin1Char('|')).toStdString();
}

TEST_F(TSeitenFensterTest, AnEmptyOrFailingListKeepsThePlaceholderOrNothing)
{
  Fenster->ListQuerySQLWhere = QStringLiteral(" WHERE 1 = 0");
  Fenster->show();
  QApplication::processEvents();
  // The placeholder is a row filled in by hand, so the model no longer reads from a source,
  // although the window keeps its row source for the count below.
  EXPECT_EQ(Fenster->ListModel().Source(), nullptr);
  ASSERT_EQ(Fenster->ListModel().rowCount(), 1);
  EXPECT_EQ(Fenster->ListModel().Text(0, 0), QStringLiteral("Kein Datensatz in dieser Auswahl"));
  EXPECT_EQ(Fenster->ListModel().ID(0), 0);
  EXPECT_FALSE(Fenster->DetailActive());
  ASSERT_NE(Fenster->ListRows(), nullptr);
  Fenster->CountList();
  EXPECT_EQ(Fenster->ListRows()->RowCount(), 0);

  // The server refuses the unknown column. The failure is reported once and the list stays blank,
  // without the placeholder, which would claim that the selection was read and found empty.
  Fenster->ListQuerySQLWhere = QStringLiteral(" WHERE KeineSpalte = 1");
  EXPECT_FALSE(Fenster->TryRefreshList());
  EXPECT_EQ(Meldungen.size(), 1);
  EXPECT_EQ(Fenster->ListModel().rowCount(), 0);
  EXPECT_EQ(Fenster->ListRows(), nullptr);
}

} // namespace
