// The list windows' shared pieces: an action with a shortcut whose button keeps its own caption,
// and the panel of a list row with its coloured bar.

#include "framework/forms/noxAction.h"
#include "shell/ListenFensterUnit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QWidget>

namespace {

// Stands in for a list window and logs both callbacks into the one list Ablauf, because two
// separate counters could not show which of them ran first.
class TListenFenster : public QWidget
{
public:
  QStringList Ablauf;
  void Ausfuehren() { Ablauf << QStringLiteral("ausführen"); }
  void Freigaben() { Ablauf << QStringLiteral("freigaben"); }
};

TEST(ListenFenster, TheActionRunsThenEnablesAndItsButtonFollowsOnlyTheEnabling)
{
  TListenFenster fenster;
  auto* button = new QPushButton(QStringLiteral("Eigener Text"), &fenster);
  TnoxAction* action = ShortcutButtonAction(&fenster, "PruefenAction", "Prüfen", QKeySequence(Qt::Key_F4), button,
                                            &TListenFenster::Ausfuehren, &TListenFenster::Freigaben);
  EXPECT_EQ(action->objectName(), QStringLiteral("PruefenAction"));
  EXPECT_EQ(action->text(), QStringLiteral("Prüfen"));
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F4));
  // With this context F4 fires only while the focus is in the window or one of its children, so
  // two open list windows can use the same key.
  EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  EXPECT_TRUE(fenster.actions().contains(action));

  button->click();
  // Comparing the whole list checks the order and also that one click runs each callback exactly
  // once.
  EXPECT_EQ(fenster.Ablauf, (QStringList{QStringLiteral("ausführen"), QStringLiteral("freigaben")}));

  // Any change of a QAction emits one shared changed signal, so the button's text is compared
  // after both switches: an enabling change must not bring "Prüfen" onto the button.
  action->setEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  action->setEnabled(true);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("Eigener Text"));

  // an action without a button still runs
  int ohneButton = 0;
  TnoxAction* allein =
      ShortcutButtonAction(&fenster, "AlleinAction", "Allein", QKeySequence(), nullptr, [&] { ++ohneButton; });
  allein->trigger();
  EXPECT_EQ(ohneButton, 1);
}

TEST(ListenFenster, ThePanelIsFilledFramedAndBarredAtItsLeftEdge)
{
  const QColor grund(Qt::white);
  // The expected fill of a selected row is derived from the palette's Highlight, so this blue and
  // the one set in the option below must stay the same.
  const QColor markiert = QColor(Qt::blue).lighter(170);
  const QColor rot(Qt::red);
  const struct
  {
    const char* Fall;
    QColor Balken;
    int Breite;
    bool Gewaehlt;
  } faelle[] = {
      {"Balken 6", rot, 6, false},
      {"Balken 8", rot, 8, false},
      {"ohne Balken", QColor(), 8, false},
      {"gewählt", rot, 6, true},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fall);
    QImage bild(100, 30, QImage::Format_RGB32);
    // Black is none of the colours the panel is painted with, so an untouched pixel can be told
    // from a painted one.
    bild.fill(Qt::black);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 30);
    option.palette.setColor(QPalette::Base, grund);
    option.palette.setColor(QPalette::Highlight, Qt::blue);
    option.palette.setColor(QPalette::Mid, Qt::gray);
    if (fall.Gewaehlt)
      option.state |= QStyle::State_Selected;
    QRect panel;
    {
      // The painter lives in a block of its own so that it has ended before the pixels of the
      // image are read.
      QPainter painter(&bild);
      panel = PaintListPanel(&painter, option, fall.Balken, fall.Breite);
    }
    // The panel is the 100 x 30 cell less one pixel on each side, hence 98 x 28 starting at (1,
    // 1).
    EXPECT_EQ(panel, QRect(1, 1, 98, 28));
    const QRgb flaeche = (fall.Gewaehlt ? markiert : grund).rgb();
    // An invalid colour means no bar, and the fill must then reach right up to the frame.
    const QRgb balken = fall.Balken.isValid() ? fall.Balken.rgb() : flaeche;
    EXPECT_EQ(bild.pixel(0, 15), QColor(Qt::black).rgb()); // the cell's own margin stays
    EXPECT_EQ(bild.pixel(1, 15), QColor(Qt::gray).rgb());  // the frame
    EXPECT_EQ(bild.pixel(2, 15), balken);
    // The bar starts behind the one-pixel frame: width 6 covers x = 2 to 7 with the fill from 8,
    // width 8 covers 2 to 9 with the fill from 10.
    EXPECT_EQ(bild.pixel(1 + fall.Breite, 15), balken);
    EXPECT_EQ(bild.pixel(2 + fall.Breite, 15), flaeche);
    EXPECT_EQ(bild.pixel(50, 15), flaeche);
  }
}

} // namespace
