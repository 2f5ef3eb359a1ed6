/*
 * Shows a prepared mail for checking and gives the caller back whatever the widgets hold at that
 * moment. The getters and setters for the texts work straight on the edit fields, so no second
 * copy can fall out of step. Attachments are the exception: SetAnhang keeps the joined string
 * beside the visible lines, and opening them works from the lines. Changes to the recipient field
 * run through ToEditChange, which decides whether the mail may be confirmed. The first showing may
 * alter title and recipients for mail test mode, so To() can then differ from what the caller set.
 */
#include "documents/printjobs/TBEMailFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/VerleihMailUnit.h"

#include "ui_TBEMailForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QShowEvent>

// OpenFile starts as a wrapper around OpenDocument; as a public member it can be replaced before
// AnhangButtonClick uses it.
TTBEMailForm::TTBEMailForm(QWidget* parent)
    : QDialog(parent), OpenFile([](const QString& path) { OpenDocument(path); }),
      ui(std::make_unique<Ui::TBEMailForm>())
{
  ui->setupUi(this);
  setObjectName(QStringLiteral("TBEMailForm"));
  connect(ui->ToEdit, &QPlainTextEdit::textChanged, this, &TTBEMailForm::ToEditChange);
  connect(ui->OKButton, &QPushButton::clicked, this, &TTBEMailForm::OKButtonClick);
  connect(ui->YesToAllButton, &QPushButton::clicked, this, &TTBEMailForm::YesToAllButtonClick);
  connect(ui->NoToAllButton, &QPushButton::clicked, this, &TTBEMailForm::NoToAllButtonClick);
  connect(ui->AbbruchButton, &QPushButton::clicked, this, &TTBEMailForm::AbbruchButtonClick);
  connect(ui->AnhangButton, &QPushButton::clicked, this, &TTBEMailForm::AnhangButtonClick);
  // textChanged fires on a change, not for the initial text, so the buttons get their starting
  // state here.
  ToEditChange();
}

// Defined here because the header only forward-declares Ui::TBEMailForm, and unique_ptr needs the
// complete type to delete it.
TTBEMailForm::~TTBEMailForm() = default;

void TTBEMailForm::SetAnhang(const QString& anhang)
{
  // FAnhang starts empty, so setting an empty string on a new dialog also ends here. An equal
  // value leaves the visible list as it is.
  if (anhang == FAnhang)
    return;
  FAnhang = anhang;
  QStringList lines;
  // "a.pdf;;b.pdf;" splits into four entries, two of them empty, and gives the lines a.pdf and
  // b.pdf. Trimming serves the blank test alone; a kept entry retains its outer blanks.
  for (const QString& entry : anhang.split(QLatin1Char(';')))
    if (!entry.trimmed().isEmpty())
      lines << entry;
  ui->AnhangMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TTBEMailForm::AnhangDateien() const
{
  // Read from the visible lines, not from FAnhang, which keeps the string with its separators.
  QStringList files;
  for (const QString& line : ui->AnhangMemo->toPlainText().split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty())
      files << line;
  return files;
}

QString TTBEMailForm::To() const
{
  return ui->ToEdit->toPlainText();
}
void TTBEMailForm::SetTo(const QString& text)
{
  // Changing the text emits textChanged, so recipients set by code update the buttons just as
  // typing does.
  ui->ToEdit->setPlainText(text);
}
QString TTBEMailForm::CC() const
{
  return ui->CCEdit->toPlainText();
}
void TTBEMailForm::SetCC(const QString& text)
{
  ui->CCEdit->setPlainText(text);
}
QString TTBEMailForm::BCC() const
{
  return ui->BCCEdit->toPlainText();
}
void TTBEMailForm::SetBCC(const QString& text)
{
  ui->BCCEdit->setPlainText(text);
}
QString TTBEMailForm::Subject() const
{
  return ui->SubjectEdit->text();
}
void TTBEMailForm::SetSubject(const QString& text)
{
  ui->SubjectEdit->setText(text);
}
QString TTBEMailForm::Body() const
{
  return ui->BodyEdit->toPlainText();
}
void TTBEMailForm::SetBody(const QString& text)
{
  ui->BodyEdit->setPlainText(text);
}
void TTBEMailForm::SetVersender(const QString& html)
{
  ui->VersenderLabel->setText(html);
}

// The widgets returned from here on belong to the dialog; the pointers are valid while it lives.
QLabel* TTBEMailForm::VersenderLabel() const
{
  return ui->VersenderLabel;
}
QPlainTextEdit* TTBEMailForm::ToEdit() const
{
  return ui->ToEdit;
}
QPlainTextEdit* TTBEMailForm::CCEdit() const
{
  return ui->CCEdit;
}
QPlainTextEdit* TTBEMailForm::BCCEdit() const
{
  return ui->BCCEdit;
}
QLineEdit* TTBEMailForm::SubjectEdit() const
{
  return ui->SubjectEdit;
}
QPlainTextEdit* TTBEMailForm::BodyEdit() const
{
  return ui->BodyEdit;
}
QPlainTextEdit* TTBEMailForm::AnhangMemo() const
{
  return ui->AnhangMemo;
}
QPushButton* TTBEMailForm::OKButton() const
{
  return ui->OKButton;
}
QPushButton* TTBEMailForm::YesToAllButton() const
{
  return ui->YesToAllButton;
}
QPushButton* TTBEMailForm::NoToAllButton() const
{
  return ui->NoToAllButton;
}
QPushButton* TTBEMailForm::AbbruchButton() const
{
  return ui->AbbruchButton;
}
QPushButton* TTBEMailForm::AnhangButton() const
{
  return ui->AnhangButton;
}

void TTBEMailForm::ToEditChange()
{
  // Blanks and line breaks alone do not count as a recipient. The form of the address is not
  // checked, and the two cancelling buttons are left alone.
  const bool hasRecipient = !To().trimmed().isEmpty();
  ui->OKButton->setEnabled(hasRecipient);
  ui->YesToAllButton->setEnabled(hasRecipient);
}

void TTBEMailForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. fShown also covers hiding and showing again, which would otherwise append the title
  // suffix twice.
  if (!event->spontaneous() && !fShown) {
    fShown = true;
    FormShow();
  }
}

void TTBEMailForm::FormShow()
{
  // Without noxGlobals the dialog behaves as outside test mode.
  ToEditChange();
  if (!noxGlobals || !noxGlobals->MailTest())
    return;
  setWindowTitle(windowTitle() + QStringLiteral(" - MAILTEST"));
  // The dispatch puts the test mailbox in front already; it stands there once.
  const QString testAddress = MailTestAddress() + QLatin1Char(';');
  // The recipients already there stay behind the test address. With an empty field, SetTo fills it
  // and thereby enables the confirming buttons.
  if (!To().startsWith(testAddress))
    SetTo(testAddress + To());
}

namespace {

// A new temporary name with the attachment's extension, so the desktop picks the right program.
// Names are made to the millisecond; two attachments in one go get a counter.
QString CopyName(const QString& suffix)
{
  // The folder has to exist before the copy is written into it.
  QDir().mkpath(GetUserTempFolder());
  const QString temp = NewTempFileName();
  const QString stem = temp.left(temp.lastIndexOf(QLatin1Char('.')));
  const QString extension = QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("tmp") : suffix);
  QString name = stem + extension;
  // For a stem S and suffix pdf the names tried are S.pdf, S-1.pdf, S-2.pdf. This works because
  // each copy is on disk before the next name is asked for; QFile::copy refuses to overwrite an
  // existing file.
  for (int counter = 1; QFileInfo::exists(name); ++counter)
    name = stem + QLatin1Char('-') + QString::number(counter) + extension;
  return name;
}

} // namespace

void TTBEMailForm::AnhangButtonClick()
{
  QStringList failed;
  for (const QString& file : AnhangDateien()) {
    const QString suffix = QFileInfo(file).suffix();
    const QString copy = CopyName(suffix);
    // One file that cannot be copied does not stop the others; its name is kept for the message
    // after the loop.
    if (!QFile::copy(file, copy)) {
      failed << file;
      continue;
    }
    // The copy is the user's to change; the original goes out with the mail.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    OpenFile(copy);
  }
  if (!failed.isEmpty())
    noxFormServices().ShowMessage(QStringLiteral("Der Anhang konnte nicht geöffnet werden:\n")
                                  + failed.join(QLatin1Char('\n')));
}
