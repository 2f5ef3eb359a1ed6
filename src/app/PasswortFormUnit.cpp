/*
 * Collects the login entries and leaves connecting to the caller; the texts are returned as typed,
 * without trimming. Each show resets the dialog to its small form, rebuilds the caption and starts
 * the timer that polls Caps Lock. Afterwards edits to server or database refresh the caption, and
 * the advanced button switches the panel and the fixed height together.
 */
#include "app/PasswortFormUnit.h"

#include "app/CapsLockUnit.h"
#include "framework/db/noxGlobalsUnit.h"

#include "ui_PasswortForm.h"

#include <QtCore/QTimer>

#include <algorithm>

namespace {

// Height of the button row below the panels, in pixels at 96 pixels per inch.
constexpr int kButtonRowHeight = 40;

} // namespace

TPasswortForm::TPasswortForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::PasswortForm>())
{
  fUi->setupUi(this);
  // Done before the dialog is shown, because changing a window flag hides a visible widget.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  fUi->CapsLabel->setVisible(false);
  // Both panels' edits start in one column.
  int labelWidth = 0;
  for (const QLabel* label :
       {fUi->BenutzerLabel, fUi->PasswortLabel, fUi->ServerLabel, fUi->DatenbankLabel, fUi->PfadLabel})
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  // The widest size hint becomes the minimum for all five labels: with hints of 50, 62 and 48
  // pixels each label gets at least 62.
  for (QLabel* label : {fUi->BenutzerLabel, fUi->PasswortLabel, fUi->ServerLabel, fUi->DatenbankLabel, fUi->PfadLabel})
    label->setMinimumWidth(labelWidth);
  fUi->AdvancedButton->setText(QStringLiteral("Erweitern..."));
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->AdvancedButton, &QPushButton::clicked, this, &TPasswortForm::AdvancedActionExecute);
  connect(fUi->ServerEdit, &QLineEdit::textChanged, this, &TPasswortForm::UpdateCaption);
  connect(fUi->DatenbankEdit, &QLineEdit::textChanged, this, &TPasswortForm::UpdateCaption);
  // Caps Lock has no event of its own: its indicator is read while the dialog shows.
  fCapsTimer = new QTimer(this);
  // Four readings a second, so the label can lag behind the key by up to a quarter of a second.
  // The timer starts in showEvent.
  fCapsTimer->setInterval(250);
  connect(fCapsTimer, &QTimer::timeout, this, &TPasswortForm::UpdateCapsLabel);
}

TPasswortForm::~TPasswortForm() = default;

QString TPasswortForm::Benutzer() const
{
  return fUi->BenutzerEdit->text();
}
void TPasswortForm::SetBenutzer(const QString& value)
{
  fUi->BenutzerEdit->setText(value);
}
QString TPasswortForm::Passwort() const
{
  return fUi->PasswortEdit->text();
}
QString TPasswortForm::Server() const
{
  return fUi->ServerEdit->text();
}
void TPasswortForm::SetServer(const QString& value)
{
  fUi->ServerEdit->setText(value);
}
QString TPasswortForm::Datenbank() const
{
  return fUi->DatenbankEdit->text();
}
void TPasswortForm::SetDatenbank(const QString& value)
{
  fUi->DatenbankEdit->setText(value);
}
QString TPasswortForm::Pfad() const
{
  return fUi->PfadEdit->text();
}
void TPasswortForm::SetPfad(const QString& value)
{
  fUi->PfadEdit->setText(value);
}

void TPasswortForm::showEvent(QShowEvent* event)
{
  // Built at show time, when the session globals may exist; without them the version stays empty.
  // UpdateCaption has to come after this, as it puts the server and database behind this base.
  fCaptionBase = QStringLiteral("Mirandol ") + (noxGlobals ? noxGlobals->VersionWithMinor() : QString());
  SetExpanded(false);
  UpdateCaption();
  UpdateCapsLabel();
  fCapsTimer->start();
  QDialog::showEvent(event);
  // A preset user name sends the focus straight to the password.
  if (fUi->BenutzerEdit->text().isEmpty())
    fUi->BenutzerEdit->setFocus();
  else
    fUi->PasswortEdit->setFocus();
}

void TPasswortForm::AdvancedActionExecute()
{
  // SetExpanded updates fExpanded, so the test below sees the new state and moves the focus only
  // when the panel has just opened.
  SetExpanded(!fExpanded);
  if (fExpanded)
    fUi->ServerEdit->setFocus();
}

void TPasswortForm::SetExpanded(bool expanded)
{
  fExpanded = expanded;
  fUi->AdvancedPanel->setVisible(expanded);
  fUi->AdvancedButton->setText(expanded ? QStringLiteral("Verkleinern...") : QStringLiteral("Erweitern..."));
  // Scales the row to the screen: at 144 pixels per inch 40 becomes 60. With a basic panel of 120
  // and an advanced one of 90 the dialog is then 180 high, or 270 when expanded.
  const int buttonRow = qRound(kButtonRowHeight * logicalDpiY() / 96.0);
  fUi->ButtonPanel->setFixedHeight(buttonRow);
  int height = fUi->BasicPanel->sizeHint().height() + buttonRow;
  if (expanded)
    height += fUi->AdvancedPanel->sizeHint().height();
  // The height is fixed, so the user cannot resize it and each switch of the panel must compute it
  // anew.
  setFixedHeight(height);
}

void TPasswortForm::UpdateCaption()
{
  // Server "srv1" and database "verleih" give a caption ending in " - srv1/verleih"; with both
  // empty the separators remain.
  setWindowTitle(fCaptionBase + QStringLiteral(" - ") + fUi->ServerEdit->text() + QLatin1Char('/')
                 + fUi->DatenbankEdit->text());
}

void TPasswortForm::UpdateCapsLabel()
{
  fUi->CapsLabel->setVisible(CapsLockOn());
}
