#pragma once
// Opening a reference-table editor as the master-data browser does, setting its controls by name
// as a user would leave them, and reading a row back as one text.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxDatenBasisForm.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPlainTextEdit>

#include <utility>
#include <vector>

using TEingaben = std::vector<std::pair<QString, QVariant>>;

inline void Open(TnoxDatenBasisForm& form, int id, noxBearbeitungsModus mode)
{
  form.PrepareShow(id, mode, QString(), -1);
  form.show();
  QApplication::processEvents();
}

// Shown and active, so that focus changes happen as on a desktop.
inline void OpenActive(TnoxDatenBasisForm& form, int id, noxBearbeitungsModus mode)
{
  Open(form, id, mode);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

template <class T = QWidget>
T* Control(const QWidget& form, const QString& name)
{
  T* control = form.findChild<T*>(name);
  EXPECT_NE(control, nullptr) << "no control " << name.toStdString();
  return control;
}

// Edits take text, pick lists a key (-1 for none), check boxes a Boolean, radio groups a value,
// memos text.
inline void Set(const QWidget& form, const QString& name, const QVariant& value)
{
  QWidget* control = Control(form, name);
  ASSERT_NE(control, nullptr);
  if (auto* edit = qobject_cast<TnoxEdit*>(control))
    edit->setText(value.toString());
  else if (auto* box = qobject_cast<TnoxComboBox*>(control))
    box->SetItemKey(value.toInt());
  else if (auto* check = qobject_cast<QCheckBox*>(control))
    check->setChecked(value.toBool());
  else if (auto* group = qobject_cast<TnoxRadioGroup*>(control))
    group->SetValue(value.toString());
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
    memo->setPlainText(value.toString());
  else
    FAIL() << "cannot set " << name.toStdString();
}

inline void Set(const QWidget& form, const TEingaben& eingaben)
{
  for (const auto& [name, value] : eingaben)
    Set(form, name, value);
}

// The columns of one row joined with "|"; a null shows as "-".
inline QString Row(const QString& table, const QString& columns, int id)
{
  QStringList parts;
  for (const QString& column : columns.split(QLatin1Char(',')))
    parts.append(QStringLiteral("COALESCE(%1::text, '-')").arg(column.trimmed()));
  return ExecSQLString(
      QStringLiteral("SELECT %1 FROM %2 WHERE %2ID = ?").arg(parts.join(QStringLiteral(" || '|' || ")), table), {id});
}

inline int Rows(const QString& table)
{
  return ExecSQL(QStringLiteral("SELECT count(*) FROM %1").arg(table));
}
