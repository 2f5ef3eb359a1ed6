#pragma once
// A shown, active window for driving controls with keys and the mouse under the offscreen
// platform, and a small list table in the test's own database.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Puts widgets under each other in one window; a plain edit at the end takes the focus away.
class TControlTestWindow : public QWidget
{
public:
  TControlTestWindow() : fLayout(new QVBoxLayout(this)), fOther(new QLineEdit(this))
  {
    fOther->setObjectName(QStringLiteral("OtherEdit"));
    fLayout->addWidget(fOther);
    resize(400, 300);
  }

  template <class T>
  T* Add(T* widget)
  {
    fLayout->insertWidget(fLayout->count() - 1, widget);
    return widget;
  }

  QLineEdit* Other() const { return fOther; }

  // Shows and activates the window so that focus changes happen as on a desktop.
  void ShowActive()
  {
    show();
    activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(this));
  }

  void FocusAndWait(QWidget* widget)
  {
    widget->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }

private:
  QVBoxLayout* fLayout;
  QLineEdit* fOther;
};

// Creates table Liste(ID, Bezeichnung, Sort) with the given texts; keys follow `keys` when given,
// else 1, 2, 3 ... The list statement reads them in that order.
inline void CreateListe(const QStringList& texts, const QList<int>& keys = {})
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE Liste (ID integer, Bezeichnung citext, Sort integer)"));
  for (int i = 0; i < texts.size(); ++i)
    ExecSQLCommand(QStringLiteral("INSERT INTO Liste (ID, Bezeichnung, Sort) VALUES (?, ?, ?)"),
                   {keys.isEmpty() ? i + 1 : keys.at(i), texts.at(i), i});
}

inline QString ListeSQL()
{
  return QStringLiteral("SELECT ID, Bezeichnung FROM Liste ORDER BY Sort");
}
