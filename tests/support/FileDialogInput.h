#pragma once
// Types a file's path into a file dialog's name field, as a user does. QFileDialog::selectFile alone
// leaves the field as it is while the field has the focus, which it gets as soon as the dialog is
// activated; on a loaded machine that may happen first, and the dialog then takes no file at all.

#include <gtest/gtest.h>

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

inline void DateinameEingeben(QFileDialog& dialog, const QString& path)
{
  dialog.selectFile(path); // opens the file's folder
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr) << "the file dialog has no name field";
  name->setText(path);
}
