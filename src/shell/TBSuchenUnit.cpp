#include "shell/TBSuchenUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/forms/noxFormServices.h"

#include "ui_TBSuchenDialog.h"
#include "ui_TBSuchenMultiForm.h"

#include <QtCore/QTimer>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

QPointer<TTBSuchenDialog> suchenDialog;
QPointer<TTBSuchenMultiForm> multiForm;

} // namespace

// ---- TTBSuchenMultiForm ---------------------------------------------------------------------------

TTBSuchenMultiForm::TTBSuchenMultiForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::TBSuchenMultiForm>())
{
  fUi->setupUi(this);
}

TTBSuchenMultiForm::~TTBSuchenMultiForm() = default;

TTBSuchenMultiForm* TTBSuchenMultiForm::Instance(QWidget* parent)
{
  if (!multiForm)
    multiForm = new TTBSuchenMultiForm(parent);
  return multiForm;
}

void TTBSuchenMultiForm::FreeInstance()
{
  delete multiForm.data();
}

QPlainTextEdit* TTBSuchenMultiForm::Memo() const
{
  return fUi->Memo;
}

QStringList TTBSuchenMultiForm::Zeilen() const
{
  return fUi->Memo->toPlainText().split(QLatin1Char('\n'));
}

// ---- TTBSuchenDialog ------------------------------------------------------------------------------

TTBSuchenDialog::TTBSuchenDialog(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::TBSuchenDialog>())
{
  fUi->setupUi(this);
  fUi->MultiButton->hide();
  connect(fUi->OKButton, &QPushButton::clicked, this, &TTBSuchenDialog::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &TTBSuchenDialog::AbbrechenButtonClick);
  connect(fUi->MultiButton, &QPushButton::clicked, this, &TTBSuchenDialog::MultiButtonClick);
}

TTBSuchenDialog::~TTBSuchenDialog() = default;

TTBSuchenDialog* TTBSuchenDialog::Instance(QWidget* parent)
{
  if (!suchenDialog)
    suchenDialog = new TTBSuchenDialog(parent);
  return suchenDialog;
}

void TTBSuchenDialog::FreeInstance()
{
  delete suchenDialog.data();
}

TTBNrSelectionFrame* TTBSuchenDialog::Frame() const
{
  return fUi->TBNrSelectionFrame;
}

void TTBSuchenDialog::SetMultiButtonVisible(bool visible)
{
  fUi->MultiButton->setVisible(visible);
}

QStringList TTBSuchenDialog::MultiZeilen() const
{
  return multiForm ? multiForm->Zeilen() : QStringList();
}

void TTBSuchenDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  fUi->TBNrSelectionFrame->setPalette(palette());
  FocusEdit();
}

void TTBSuchenDialog::FocusEdit()
{
  TnoxEdit* edit = fUi->TBNrSelectionFrame->TBNrEdit();
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}

void TTBSuchenDialog::OKButtonClick()
{
  QString display;
  TTBNrSelectionFrame* frame = fUi->TBNrSelectionFrame;
  frame->Calculate(display);
  fErgebnis = frame->Eingabe();
  fSQLWhere = TBNrSQLWhere(fErgebnis);
  done(QDialog::Accepted);
}

void TTBSuchenDialog::AbbrechenButtonClick()
{
  done(QDialog::Rejected);
}

void TTBSuchenDialog::MultiButtonClick()
{
  if (TTBSuchenMultiForm::Instance(this)->exec() == QDialog::Accepted) {
    done(kTBSuchenAlle);
    return;
  }
  FocusEdit();
}

// ---- the main window's search ---------------------------------------------------------------------

TTBSuchenServices& TBSuchenServices()
{
  static TTBSuchenServices services;
  return services;
}

void TBSuchenAusfuehren(QWidget* parent)
{
  TTBSuchenDialog* dialog = TTBSuchenDialog::Instance(parent);
  dialog->SetMultiButtonVisible(true);
  const int result = dialog->exec();
  if (result != QDialog::Accepted && result != kTBSuchenAlle)
    return;
  if (!TBSuchenServices().EinsatzAnzeigen) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return;
  }
  TBSuchenServices().EinsatzAnzeigen(parent, *dialog, result);
}
