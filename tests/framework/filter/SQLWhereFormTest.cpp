// The editor of a free WHERE text: its load button, known to the dialog as "Button1", replaces the
// text with the file the user picks.

#include "framework/filter/SQLWhereUnit.h"
#include "support/FileDialogInput.h"
#include "support/ModalDriver.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

TEST(TSQLWhereForm, TheLoadButtonReplacesTheTextWithTheChosenFile)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bedingung.sql"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("OrtID IN (3, 7)\n");
  file.close();

  TSQLWhereForm form;
  form.SetText(QStringLiteral("1=1"));
  auto* button = form.findChild<QPushButton*>(QStringLiteral("Button1"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Laden"));
  TModalDriver driver([&path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    DateinameEingeben(*dialog, path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  button->click();
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(form.Text(), QStringLiteral("OrtID IN (3, 7)\n"));
}
