#pragma once
// Answers the popup menus a test makes a window open.

#include <gtest/gtest.h>

#include "support/WindowWatch.h"

#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <utility>

// Acts on the next popup menu once it shows, inside the menu's event loop: chooses the item of that
// caption, or closes the menu without a choice for an empty caption. Records whether a menu showed and
// which. It waits for its menu as long as it lives (see TWindowWatch).
class TMenuDriver
{
public:
  explicit TMenuDriver(QString caption = QString()) : fCaption(std::move(caption)) {}
  TMenuDriver(const TMenuDriver&) = delete;
  TMenuDriver& operator=(const TMenuDriver&) = delete;

  bool Shown() const { return fShown; }
  // Whether the item of the caption was chosen.
  bool Chosen() const { return fChosen; }
  const QString& Menu() const { return fMenu; }
  const QStringList& Items() const { return fItems; }

private:
  void Act(QMenu* menu)
  {
    fShown = true;
    fMenu = menu->objectName();
    QAction* chosen = nullptr;
    for (QAction* item : menu->actions()) {
      fItems.append(item->text());
      if (item->text() == fCaption)
        chosen = item;
    }
    if (!chosen) {
      EXPECT_TRUE(fCaption.isEmpty()) << "the menu has no item " << fCaption.toStdString();
      QTest::keyClick(menu, Qt::Key_Escape);
      return;
    }
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
    fChosen = true;
  }

  QString fCaption;
  bool fShown = false;
  bool fChosen = false;
  QString fMenu;
  QStringList fItems;
  // last: destroyed first, with the call it may have pending
  TWindowWatch fWatch{TWindowWatch::kMenus, TWindowWatch::kFirstWindow,
                      [this](QWidget* menu) { Act(static_cast<QMenu*>(menu)); }};
};
