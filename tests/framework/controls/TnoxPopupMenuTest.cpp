// The tile menus and the navigation popup: the indent from the settings, lines with and without
// actions, tile positions and the group's width and window shape, the popup's captions per
// calling window and its closing when it loses the focus.

#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxPopupMenuGroup.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace {

// Drives the tiles, the group and the popup form through their public methods and compares
// captions, colours, geometry and the window mask. The tests on the offset write to the settings
// first and build items or groups afterwards, so the new objects read the stored value. The layout
// tests put tiles into positions with SetMenu and then call Activate, which arranges them and
// returns the window shape. The popup tests name a calling window, show the form and look at which
// tiles the group then holds.
const QString kOffsetKey = QStringLiteral("Einstellungen/PopupMenuOffset");

// QSettings persists beyond the process, so the key is removed after each test. Otherwise a stored
// offset would reach the next test, and the check for the default of 3 would fail.
class TPopupSettings : public ::testing::Test
{
protected:
  void TearDown() override { QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol")).remove(kOffsetKey); }
  void Store(const QVariant& value)
  {
    QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol")).setValue(kOffsetKey, value);
  }
};

TEST_F(TPopupSettings, OffsetComesFromTheSettingsWithNegativeValuesEncoded)
{
  EXPECT_EQ(TnoxPopupMenuItem::ReadPopupMenuOffset(), 3);
  // A negative offset is stored as a large positive number: 1000005 is read as -5, while the 7
  // below is taken as it stands.
  Store(1000005);
  EXPECT_EQ(TnoxPopupMenuItem::ReadPopupMenuOffset(), -5);
  EXPECT_EQ(TnoxPopupMenuItem().Offset(), -5);
  Store(7);
  EXPECT_EQ(TnoxPopupMenuGroup().Offset(), 7);
}

TEST_F(TPopupSettings, WindowShapeIsShiftedByTheOffset)
{
  Store(1000005);
  QWidget window;
  window.resize(400, 400);
  auto* group = new TnoxPopupMenuGroup(&window);
  group->move(10, 200);
  auto* tile = new TnoxPopupMenu(&window);
  tile->resize(120, 100);
  group->SetMenu(TnoxPopupMenuGroup::TopLeft, tile);
  const QRegion shape = group->Activate();
  // The group stands at (10, 200) and the offset is -5, so its 24 pixel high bar starts at (5,
  // 195) with the tile's width of 120. The tile is 100 high and ends where the bar begins: 195 -
  // 100 = 95.
  EXPECT_EQ(shape, QRegion(QRect(5, 195, 120, 24)) + QRegion(QRect(5, 95, 120, 100)));
  EXPECT_EQ(window.mask(), shape);
}

class TnoxPopupMenuTest : public ::testing::Test
{
protected:
  QWidget fWindow;
  // Declared after fWindow because it needs the finished window as its parent, which also deletes
  // it.
  TnoxPopupMenu* fTile = new TnoxPopupMenu(&fWindow);
};

TEST_F(TnoxPopupMenuTest, CommandsHighlightHeadersDoNot)
{
  QAction action(QStringLiteral("&Neuaufnahme"));
  int runs = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
  TnoxPopupMenuItem* header = fTile->AddHeader(QStringLiteral("Film"));
  TnoxPopupMenuItem* command = fTile->AddCommand(QStringLiteral("x"), &action);
  // The caption comes from the action without its mnemonic, not from the text "x" handed to
  // AddCommand.
  EXPECT_EQ(command->Caption(), QStringLiteral("Neuaufnahme"));
  EXPECT_TRUE(header->font().bold());
  fWindow.show();

  // The enter event is sent by hand, so the highlight doesn't depend on where the real mouse
  // pointer is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(header, &enter);
  EXPECT_FALSE(header->Selected());
  QTest::mouseClick(header, Qt::LeftButton);
  EXPECT_TRUE(fWindow.isVisible());

  QApplication::sendEvent(command, &enter);
  EXPECT_TRUE(command->Selected());
  EXPECT_EQ(command->BackgroundColor(), QColor(128, 128, 128));
  EXPECT_EQ(command->TextColor(), QColor(Qt::white));
  // Clicking a command both closes the window that holds the tile and runs the action once; the
  // click on the header above did neither.
  QTest::mouseClick(command, Qt::LeftButton);
  EXPECT_FALSE(fWindow.isVisible());
  EXPECT_EQ(runs, 1);
}

TEST_F(TnoxPopupMenuTest, DisabledActionIsGreyAndDoesNothing)
{
  QAction action(QStringLiteral("Löschen"));
  action.setEnabled(false);
  int runs = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
  TnoxPopupMenuItem* command = fTile->AddCommand(QString(), &action);
  fWindow.show();
  (void)command->grab();
  EXPECT_FALSE(command->ItemEnabled());
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(command, &enter);
  // A disabled command is still highlighted under the mouse. Only its text colour, the window
  // staying open and the action not running set it apart.
  EXPECT_TRUE(command->Selected());
  EXPECT_EQ(command->TextColor(), command->palette().color(QPalette::Disabled, QPalette::WindowText));
  QTest::mouseClick(command, Qt::LeftButton);
  EXPECT_TRUE(fWindow.isVisible());
  EXPECT_EQ(runs, 0);
  // Without an action there is no text to take over, so the caption falls back to a fixed marker.
  command->SetAction(nullptr);
  EXPECT_EQ(command->Caption(), QStringLiteral("ERROR!!!"));
}

TEST_F(TnoxPopupMenuTest, ATileHoldsOnePositionOnly)
{
  TnoxPopupMenuGroup group(&fWindow);
  group.SetMenu(TnoxPopupMenuGroup::TopLeft, fTile);
  // Putting the tile into a second position has to empty the first, or one widget would be
  // expected in two places.
  group.SetMenu(TnoxPopupMenuGroup::BottomLeft, fTile);
  EXPECT_EQ(group.TopLeftMenu(), nullptr);
  EXPECT_EQ(group.BottomLeftMenu(), fTile);
  // a replaced tile moves out of sight
  auto* other = new TnoxPopupMenu(&fWindow);
  group.SetMenu(TnoxPopupMenuGroup::BottomLeft, other);
  // An x equal to the window's width is the first column to the right of the visible area.
  EXPECT_EQ(fTile->x(), fWindow.width());
}

TEST_F(TnoxPopupMenuTest, GroupTakesTheWidthOfItsTiles)
{
  auto* group = new TnoxPopupMenuGroup(&fWindow);
  group->move(0, 200);
  fTile->resize(150, 80);
  group->SetMenu(TnoxPopupMenuGroup::TopLeft, fTile);
  group->Activate();
  EXPECT_EQ(group->width(), 150);
  // The tile stands on top of the group: 200 - 80 = 120. Its x stays 0 although the default offset
  // is 3, as the offset moves the window shape and not the tiles.
  EXPECT_EQ(fTile->geometry(), QRect(0, 120, 150, 80));

  auto* right = new TnoxPopupMenu(&fWindow);
  auto* below = new TnoxPopupMenu(&fWindow);
  right->resize(100, 60);
  below->resize(100, 60);
  group->SetMenu(TnoxPopupMenuGroup::TopRight, right);
  group->SetMenu(TnoxPopupMenuGroup::BottomLeft, below);
  // Tiles added later need another Activate. The width becomes 150 + 100 = 250, the right tile
  // starts at x 150 and y 200 - 60 = 140, and the lower one follows the 24 pixel bar at 224.
  group->Activate();
  EXPECT_EQ(group->width(), 250);
  EXPECT_EQ(right->geometry(), QRect(150, 140, 100, 60));
  EXPECT_EQ(below->geometry(), QRect(0, 224, 100, 60));
}

class TPopupMenuFormTest : public ::testing::Test
{
protected:
  TPopupMenuForm fPopup;
  QWidget fCaller;

  void Open(const QString& callerName)
  {
    // The object name decides which tiles appear, so it is set before the caller is handed over
    // and the popup is shown.
    fCaller.setObjectName(callerName);
    fPopup.SetCallingForm(&fCaller);
    fPopup.show();
    QApplication::processEvents();
  }

  QString Caption() const { return fPopup.PopupMenuGroup()->Caption(); }
  TnoxPopupMenu* Tile(TnoxPopupMenuGroup::TPosition position) const { return fPopup.PopupMenuGroup()->Menu(position); }
};

TEST_F(TPopupMenuFormTest, ChainBrowserCaptionFollowsTheDisplayMode)
{
  const std::pair<noxKonzernFormDisplayMode, const char*> cases[] = {
      {kfdmKonzern, "Konzerne"}, {kfdmBetreiber, "Betreiber"}, {kfdmTheater, "Theater"}, {kfdmHaus, "Häuser"}};
  const char* headers[] = {"Konzern", "Betreiber", "Theater", "Haus"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    fPopup.SetKonzernDisplayMode(cases[i].first);
    Open(QStringLiteral("KonzernForm"));
    EXPECT_EQ(Caption(), QString::fromUtf8(cases[i].second));
    EXPECT_EQ(fPopup.KonzernHeaderMenu()->Caption(), QString::fromUtf8(headers[i]));
    EXPECT_EQ(Tile(TnoxPopupMenuGroup::TopLeft), fPopup.Menu(QStringLiteral("KonzernPopupMenu")));
    // Hidden before the next pass, since show() does nothing on a window that is already visible.
    fPopup.hide();
  }
}

TEST_F(TPopupMenuFormTest, TilesFollowTheCallingWindow)
{
  Open(QStringLiteral("EinsatzForm"));
  EXPECT_EQ(Caption(), QStringLiteral("Einsätze"));
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::TopLeft), fPopup.Menu(QStringLiteral("EinsatzPopupMenu")));
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::TopRight), fPopup.Menu(QStringLiteral("Einsatz2PopupMenu")));
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::BottomRight), fPopup.Menu(QStringLiteral("Einsatz3PopupMenu")));
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::BottomLeft), fPopup.Menu(QStringLiteral("ModulPopupMenu")));
  fPopup.hide();

  Open(QStringLiteral("RADOForm"));
  EXPECT_EQ(Caption(), QStringLiteral("RADO"));
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::TopLeft), fPopup.Menu(QStringLiteral("RADOPopupMenu")));
  // The right-hand positions were filled for the previous caller, so this shows that opening for
  // another window also clears what it doesn't use.
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::TopRight), nullptr);
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::BottomRight), nullptr);
  EXPECT_TRUE(fPopup.Menu(QStringLiteral("RADOPopupMenu"))->isVisible());
  // A tile of the previous caller may remain a visible widget as long as the window mask cuts it
  // off; it fails only if both hold.
  EXPECT_FALSE(fPopup.Menu(QStringLiteral("EinsatzPopupMenu"))->isVisible()
               && fPopup.mask().contains(fPopup.Menu(QStringLiteral("EinsatzPopupMenu"))->geometry().center()));
}

TEST_F(TPopupMenuFormTest, ModuleTileListsEveryModule)
{
  TnoxPopupMenu* modules = fPopup.Menu(QStringLiteral("ModulPopupMenu"));
  ASSERT_NE(modules, nullptr);
  EXPECT_EQ(modules->Items().size(), 17);
  EXPECT_NE(modules->Item(QStringLiteral("e-Transfer")), nullptr);
  EXPECT_TRUE(modules->Item(QStringLiteral("Theater"))->IsMenuItem());
}

TEST_F(TPopupMenuFormTest, ClosesWhenAnotherWindowTakesTheFocus)
{
  QWidget other;
  other.show();
  Open(QStringLiteral("FilmForm"));
  fPopup.activateWindow();
  // The popup must really own the focus first, or there would be no loss of focus to react to.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fPopup));
  EXPECT_EQ(Caption(), QStringLiteral("Filme"));
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QApplication::processEvents();
  EXPECT_FALSE(fPopup.isVisible());
}

TEST_F(TPopupMenuFormTest, WithoutCallingWindowNothingIsChosen)
{
  fPopup.show();
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::TopLeft), nullptr);
  EXPECT_EQ(Tile(TnoxPopupMenuGroup::BottomLeft), nullptr);
}

} // namespace
