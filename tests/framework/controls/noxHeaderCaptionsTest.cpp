// Column captions kept whole: a section narrower than its caption is widened whichever way it got
// narrow (the window's width, a refilled model, the user's drag, a stretched header), while a
// section without caption, a hidden one and one wide enough keep their width.

#include "framework/controls/noxHeaderCaptions.h"
#include "support/CaptionCheck.h"

#include <gtest/gtest.h>

#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace {

// A list of three columns in a window: a long caption, none and a short one.
class THeaderCaptionsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fModel.setHorizontalHeaderLabels({QStringLiteral("Verrechnungsart"), QString(), QStringLiteral("Nr")});
    fModel.appendRow(
        {new QStandardItem(QStringLiteral("a")), new QStandardItem(), new QStandardItem(QStringLiteral("1"))});
    fView = new QTableView(&fWindow);
    fView->setModel(&fModel);
    (new QVBoxLayout(&fWindow))->addWidget(fView);
    fWindow.resize(600, 200);
  }
  QHeaderView& Header() const { return *fView->horizontalHeader(); }
  void Show()
  {
    fWindow.show();
    QApplication::processEvents();
  }

  QDialog fWindow;
  QStandardItemModel fModel;
  QTableView* fView = nullptr;
};

TEST_F(THeaderCaptionsTest, NarrowWidthsOfTheWindowAndOfTheModelAreWidened)
{
  KeepCaptionsWholeIn(fWindow);
  Header().resizeSection(0, 30); // before the window shows: taken at the showing
  Header().resizeSection(1, Header().minimumSectionSize());
  Header().resizeSection(2, 200);
  Show();
  EXPECT_EQ(CutColumnCaptions(Header()), QStringList());
  EXPECT_EQ(Header().sectionSize(1), Header().minimumSectionSize()) << "a column without caption keeps its width";
  EXPECT_EQ(Header().sectionSize(2), 200) << "a wide column keeps its width";
  Header().resizeSection(2, 5); // after the showing, by the window or the user's drag
  EXPECT_EQ(CutColumnCaptions(Header()), QStringList());
  // a refilled model with longer captions
  fModel.setHorizontalHeaderLabels({QStringLiteral("Verrechnungsart"), QString(), QStringLiteral("Rechnungsnummer")});
  EXPECT_EQ(CutColumnCaptions(Header()), QStringList());
  fModel.setColumnCount(4);
  fModel.setHorizontalHeaderItem(3, new QStandardItem(QStringLiteral("Buchungsdatum")));
  Header().setDefaultSectionSize(20);
  Header().resizeSection(3, 20);
  EXPECT_EQ(CutColumnCaptions(Header()), QStringList());
  // a hidden column stays hidden
  Header().hideSection(0);
  EXPECT_TRUE(Header().isSectionHidden(0));
}

TEST_F(THeaderCaptionsTest, AStretchedHeaderScrollsInsteadOfCutting)
{
  Header().setSectionResizeMode(QHeaderView::Stretch);
  fWindow.resize(120, 200);
  KeepCaptionsWholeIn(fWindow);
  Show();
  QApplication::processEvents();
  EXPECT_EQ(CutColumnCaptions(Header()), QStringList());
  EXPECT_GT(Header().length(), fView->viewport()->width());
}

TEST_F(THeaderCaptionsTest, AHeaderNotKeptIsCut)
{
  // the check itself sees a cut caption
  Header().resizeSection(0, 30);
  Show();
  EXPECT_EQ(CutColumnCaptions(Header()).size(), 1);
  KeepCaptionsWhole(Header());
  KeepCaptionsWhole(Header()); // twice is once
  EXPECT_EQ(CutColumnCaptions(Header()), QStringList());
}

} // namespace
