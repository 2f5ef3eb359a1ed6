/*
 * Shows a container's log as a snapshot taken when the window appears, while saving, clearing and
 * setting the verbosity act on the container itself. FContainer is a plain pointer that is not
 * deleted here, so the container must outlive its use by the window. Without one the window stays
 * usable: the log counts as empty and a verbosity is ignored.
 */
#include "framework/forms/VirtualTableLogForm.h"

#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"

#include "framework/util/noxUtilFunctions.h"
#include "ui_VirtualTableLogForm.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtWidgets/QFileDialog>

TVirtualTableLogForm::TVirtualTableLogForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::VirtualTableLogForm>())
{
  fUi->setupUi(this);
  connect(fUi->SpeichernButton, &QPushButton::clicked, this, &TVirtualTableLogForm::SaveClicked);
  connect(fUi->VerbosityButton, &QPushButton::clicked, this, &TVirtualTableLogForm::SetVerbosityFromEdit);
  connect(fUi->LoeschenButton, &QPushButton::clicked, this, &TVirtualTableLogForm::ClearLog);
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
}

TVirtualTableLogForm::~TVirtualTableLogForm() = default;

void TVirtualTableLogForm::showEvent(QShowEvent* event)
{
  // The fields are filled at each show, so a window opened again has the current log.
  QDialog::showEvent(event);
  if (!FContainer)
    return;
  fUi->VerbosityEdit->setText(QString::number(FContainer->LogVerbosity()));
  fUi->Memo->setPlainText(FContainer->LogList().join(QLatin1Char('\n')));
}

QString TVirtualTableLogForm::ProposedFileName(const QDateTime& now)
{
  // Case matters in the pattern: MM is the month, mm the minute. The name sorts by time.
  return QStringLiteral("VitualTableLog-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
}

void TVirtualTableLogForm::SaveLog(const QString& fileName) const
{
  // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
  // was.
  QSaveFile file(fileName);
  const QStringList lines = FContainer ? FContainer->LogList() : QStringList();
  QByteArray text;
  for (const QString& line : lines)
    text += line.toUtf8() + '\n';
  // The chain stops at the first step that fails, so errorString tells of that one.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    throw ENoxError(QStringLiteral("Das Log lässt sich nicht in ") + fileName + QStringLiteral(" speichern: ")
                    + file.errorString());
}

void TVirtualTableLogForm::SaveClicked()
{
  const QString fileName =
      QFileDialog::getSaveFileName(this, QStringLiteral("Log speichern"),
                                   QDir(FileDialogFolder()).filePath(ProposedFileName(QDateTime::currentDateTime())),
                                   QStringLiteral("Log-Dateien (*.log)"));
  // The dialog returns an empty name when it is cancelled.
  if (fileName.isEmpty())
    return;
  RunStep([&] { SaveLog(fileName); });
}

void TVirtualTableLogForm::SetVerbosityFromEdit()
{
  if (!FContainer)
    return;
  bool ok = false;
  const int level = fUi->VerbosityEdit->text().trimmed().toInt(&ok);
  // " 5 " sets 5, while "abc" or an empty field sets 3; the edit keeps what was typed.
  FContainer->SetLogVerbosity(ok ? level : 3);
}

void TVirtualTableLogForm::ClearLog()
{
  // Empties the container's own list, so the lines are gone for later saves too.
  if (FContainer)
    FContainer->LogList().clear();
  fUi->Memo->clear();
}
