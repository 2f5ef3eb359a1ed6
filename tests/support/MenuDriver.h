#pragma once
// Answers the popup menus a test makes a window open.

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <utility>

// Acts on the next popup menu once it shows: chooses the item of that caption, or closes the menu
// without a choice for an empty caption. Records whether a menu showed and which.
class TMenuDriver
{
public:
  explicit TMenuDriver(QString caption = QString()) : fCaption(std::move(caption))
  {
    fDeadline = QDeadlineTimer(5000);
    QTimer::singleShot(0, &fContext, [this] { Act(); });
  }

  bool Shown() const { return fShown; }
  // Whether the item of the caption was chosen.
  bool Chosen() const { return fChosen; }
  const QString& Menu() const { return fMenu; }
  const QStringList& Items() const { return fItems; }

private:
  void Act()
  {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (!fDeadline.hasExpired())
        QTimer::singleShot(10, &fContext, [this] { Act(); });
      return;
    }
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

  QObject fContext;
  QString fCaption;
  QDeadlineTimer fDeadline;
  bool fShown = false;
  bool fChosen = false;
  QString fMenu;
  QStringList fItems;
};
