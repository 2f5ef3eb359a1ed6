/*
 * Runs a dialog around one memo that holds a free WHERE text, with buttons to confirm, cancel,
 * save and load. The button handlers only choose a file name; SaveToFile and LoadFromFile do the
 * work through Text and SetText and report failure by ENoxError.
 */
#include "framework/filter/SQLWhereUnit.h"

#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"

#include "framework/util/noxUtilFunctions.h"
#include "ui_FilterSQLWhereForm.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtWidgets/QFileDialog>

TSQLWhereForm::TSQLWhereForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::FilterSQLWhereForm>())
{
  // Must come first, because the button pointers used below are set by it.
  fUi->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->SpeichernButton, &QPushButton::clicked, this, [this] { SpeichernButtonClick(); });
  connect(fUi->LadenButton, &QPushButton::clicked, this, [this] { LadenButtonClick(); });
  // The load button's component name stays the one the dialog has always had.
  fUi->LadenButton->setObjectName(QStringLiteral("Button1"));
}

// Defined here, where the Ui class is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TSQLWhereForm::~TSQLWhereForm() = default;

QString TSQLWhereForm::Text() const
{
  return fUi->SQLWhereMemo->toPlainText();
}

void TSQLWhereForm::SetText(const QString& text)
{
  fUi->SQLWhereMemo->setPlainText(text);
}

void TSQLWhereForm::SaveToFile(const QString& fileName) const
{
  QSaveFile file(fileName);
  // The steps run in order and the first failure skips the rest. Without a successful commit an
  // existing file keeps its old content.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(Text().toUtf8()) < 0 || !file.commit())
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName));
}

void TSQLWhereForm::LoadFromFile(const QString& fileName)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw ENoxError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(fileName));
  // Reached only after the file was opened, so a failed open leaves the memo unchanged.
  SetText(QString::fromUtf8(file.readAll()));
}

void TSQLWhereForm::SpeichernButtonClick()
{
  QFileDialog dialog(this, QString(), FileDialogFolder(), QStringLiteral("*.sql (*.sql)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("sql"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  // SaveToFile throws on failure and Qt does not support exceptions leaving a slot, so the call is
  // handed to RunStep.
  RunStep([&] { SaveToFile(dialog.selectedFiles().first()); });
}

void TSQLWhereForm::LadenButtonClick()
{
  QFileDialog dialog(this, QString(), FileDialogFolder(), QStringLiteral("SQL-Dateien (*.sql)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("sql"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  RunStep([&] { LoadFromFile(dialog.selectedFiles().first()); });
}
