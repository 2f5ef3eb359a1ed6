#pragma once
// The network browser in the started program over the demo data: opening it as "Konzerne" does,
// choosing entries and pages, pressing the window's keys where the user has the focus, and
// answering the popup menus its buttons open.

#include "StartedProgramTest.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "masterdata/KonzernFormUnit.h"

#include "ui_MainForm.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>

#include <algorithm>

// Chooses the item of that caption in the next popup menu once it shows.
class TMenuWahl
{
public:
  explicit TMenuWahl(QString caption) : fCaption(std::move(caption)), fDeadline(5000)
  {
    QTimer::singleShot(0, &fContext, [this] { Act(); });
  }
  bool Chosen() const { return fChosen; }

private:
  void Act()
  {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (!fDeadline.hasExpired())
        QTimer::singleShot(10, &fContext, [this] { Act(); });
      return;
    }
    for (QAction* item : menu->actions())
      if (item->text() == fCaption) {
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
        fChosen = true;
        return;
      }
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  QObject fContext;
  QString fCaption;
  QDeadlineTimer fDeadline;
  bool fChosen = false;
};

class TKonzernModulTest : public TStartedProgramTest
{
protected:
  // "Konzerne" from the program's module actions on the whole network: the browser, or nullptr
  // with a failure. The engagement window, which would open it on the records of its engagement,
  // is closed first.
  TKonzernForm* Oeffnen()
  {
    if (StandingWindow()) {
      EXPECT_TRUE(CloseStandingWindow());
    }
    Program().Action(QStringLiteral("KonzernModulAction"))->trigger();
    QMdiSubWindow* frame = Ui().MDIArea->activeSubWindow();
    auto* browser = frame ? qobject_cast<TKonzernForm*>(frame->widget()) : nullptr;
    EXPECT_NE(browser, nullptr);
    return browser;
  }

  // A key pressed in the level's list, as a user does with the main window active and the list
  // holding the focus; the window's shortcuts take it from there.
  void Taste(TKonzernForm* browser, int level, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
  {
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    QListWidget* list = browser->ListBox(level);
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, 2000));
    QTest::keyClick(list, Qt::Key(key), modifiers);
  }

  static QList<int> Keys(QListWidget* list)
  {
    QList<int> keys;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).isValid())
        keys << list->item(i)->data(Qt::UserRole).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  static QList<int> SqlKeys(const QString& sql, const QVariantList& params = {})
  {
    QList<int> keys;
    QSqlQuery query = noxGlobals->Run(sql, params);
    while (query.next())
      keys << query.value(0).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // The text of the entry of that key in the list; empty when there is none.
  static QString Eintrag(QListWidget* list, int key)
  {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole) == QVariant(key))
        return list->item(i)->text();
    return QString();
  }
  // A click on the entry of that key in the level's list.
  static void Waehlen(TKonzernForm* browser, int level, int key)
  {
    QListWidget* list = browser->ListBox(level);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole) == QVariant(key)) {
        list->setCurrentRow(i);
        return;
      }
    ADD_FAILURE() << "no entry " << key << " on level " << level;
  }
  static void KontaktSeite(TKonzernForm* browser, const char* level)
  {
    auto* details = browser->findChild<QTabWidget*>(QString::fromLatin1(level) + QStringLiteral("DetailPageControl"));
    details->setCurrentWidget(
        browser->findChild<QWidget*>(QString::fromLatin1(level) + QStringLiteral("KontaktTabSheet")));
  }
};
