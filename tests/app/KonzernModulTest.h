#pragma once
// The network browser in the started program over the demo data: opening it as "Konzerne" does,
// choosing entries and pages, pressing the window's keys where the user has the focus, and
// answering the popup menus its buttons open.

#include "StartedProgramTest.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "masterdata/KonzernFormUnit.h"
#include "support/MenuDriver.h"
#include "support/WaitLimit.h"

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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
    QListWidget* list = browser->ListBox(level);
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, kWaitLimitMs));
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
