/*
 * Runs the modal search for a booking, key or invoice number and hands a confirmed entry to the
 * caller's function. The embedded frame reads the text; OKButtonClick copies its numbers and the
 * SQL condition into the dialog, where they stay until the next OK. Callers get the dialog from
 * TBSuchenDialog(), which asks the function stored in TBSuchenServices(). As one dialog is shared,
 * both search functions set the visibility of the multi-number button before each exec.
 */
#include "shell/TBSuchenUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/forms/noxFormServices.h"

#include "ui_TBSuchenDialog.h"
#include "ui_TBSuchenMultiForm.h"

#include <QtCore/QTimer>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

// ---- TTBSuchenMultiForm ---------------------------------------------------------------------------

TTBSuchenMultiForm::TTBSuchenMultiForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::TBSuchenMultiForm>())
{
  fUi->setupUi(this);
}

TTBSuchenMultiForm::~TTBSuchenMultiForm() = default;

QPlainTextEdit* TTBSuchenMultiForm::Memo() const
{
  return fUi->Memo;
}

QStringList TTBSuchenMultiForm::Zeilen() const
{
  // Blank lines are kept, and an empty memo gives a list with one empty string, so readers have to
  // expect empty entries.
  return fUi->Memo->toPlainText().split(QLatin1Char('\n'));
}

// ---- TTBSuchenDialog ------------------------------------------------------------------------------

TTBSuchenDialog::TTBSuchenDialog(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::TBSuchenDialog>())
{
  fUi->setupUi(this);
  fUi->MultiButton->hide();
  // one number, one Enter: the search runs at once instead of first moving on to the buttons
  fUi->TBNrSelectionFrame->OnEnter = [this] { OKButtonClick(); };
  connect(fUi->OKButton, &QPushButton::clicked, this, &TTBSuchenDialog::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &TTBSuchenDialog::AbbrechenButtonClick);
  connect(fUi->MultiButton, &QPushButton::clicked, this, &TTBSuchenDialog::MultiButtonClick);
}

TTBSuchenDialog::~TTBSuchenDialog() = default;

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
  // Reads the form without creating it; as long as MultiForm() has not run, the list is empty.
  return fMultiForm ? fMultiForm->Zeilen() : QStringList();
}

TTBSuchenMultiForm* TTBSuchenDialog::MultiForm()
{
  // The dialog is the parent and so deletes the form. QPointer turns null if the form goes
  // earlier, and the next call then makes a new one.
  if (!fMultiForm)
    fMultiForm = new TTBSuchenMultiForm(this);
  return fMultiForm;
}

void TTBSuchenDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  fUi->TBNrSelectionFrame->setPalette(palette());
  // The kept dialog still holds the last entry; selecting it at each showing lets typing replace
  // it.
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
  // Must come before Eingabe(), which only returns the stored numbers. Nothing is rejected here:
  // an empty edit also closes with Accepted, leaving all numbers 0 and the condition empty.
  frame->Calculate(display);
  // the dialog is kept: the next search shows this one as the lists write it
  frame->TBNrEdit()->setText(display);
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
  if (MultiForm()->exec() == QDialog::Accepted) {
    // Closes the outer dialog too. fErgebnis and fSQLWhere are not touched and still hold an
    // earlier OK, so callers have to go by the modal result and read MultiZeilen().
    done(kTBSuchenAlle);
    return;
  }
  // After a cancelled multi-number form the search dialog stays open for a single number.
  FocusEdit();
}

// ---- the main window's search ---------------------------------------------------------------------

TTBSuchenServices& TBSuchenServices()
{
  // Created on the first call; each caller gets the same object, so functions stored in it hold
  // for the whole program.
  static TTBSuchenServices services;
  return services;
}

TTBSuchenDialog* TBSuchenDialog()
{
  // An unset function and one that returns nullptr are treated alike: the user sees the message
  // and the callers stop without searching.
  TTBSuchenDialog* dialog = TBSuchenServices().Dialog ? TBSuchenServices().Dialog() : nullptr;
  if (!dialog)
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  return dialog;
}

void TBSucheMitMehrerenNummern(const std::function<void(TTBSuchenDialog& dialog, int modalResult)>& anwenden)
{
  TTBSuchenDialog* dialog = TBSuchenDialog();
  if (!dialog)
    return;
  dialog->SetMultiButtonVisible(true);
  const int result = dialog->exec();
  if (result == QDialog::Accepted || result == kTBSuchenAlle)
    anwenden(*dialog, result);
}

void TBNummerSuchen(const std::function<void(const TTBNrEingabe& eingabe)>& suchen)
{
  TTBSuchenDialog* dialog = TBSuchenDialog();
  if (!dialog)
    return;
  // the dialog is kept: a window before may have shown the button
  dialog->SetMultiButtonVisible(false);
  // With the button hidden, OK is the only confirming answer, so kTBSuchenAlle needs no case here.
  if (dialog->exec() == QDialog::Accepted)
    suchen(dialog->Ergebnis());
}

void TBSuchenAusfuehren(QWidget* parent)
{
  // The callback runs inside this call, after the modal dialog has closed. EinsatzAnzeigen is
  // therefore checked only once a search is confirmed; a cancelled one shows no message.
  TBSucheMitMehrerenNummern([parent](TTBSuchenDialog& dialog, int result) {
    if (!TBSuchenServices().EinsatzAnzeigen) {
      noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
      return;
    }
    TBSuchenServices().EinsatzAnzeigen(parent, dialog, result);
  });
}
