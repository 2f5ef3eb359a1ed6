/*
 * Takes one number from the selection frame and turns it into booking number, invoice number and a
 * matching SQL condition for the caller. Enter in the number field and the OK button lead to the
 * same handler, which fills the results and accepts. Belegdatum has to be set before showing,
 * since it is handed to the date frame then.
 */
#include "payments/receipts/TBSuchenZEUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/filter/TDatumFrameV2.h"

#include "ui_TBSuchenZEDialog.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QPushButton>

TTBSuchenZEDialog::TTBSuchenZEDialog(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::TBSuchenZEDialog>())
{
  fUi->setupUi(this);
  // one number, one Enter: the number is completed and taken at once instead of first moving on
  // to the date
  fUi->TBNrSelectionFrame->OnEnter = [this] { OKButtonClick(); };
  connect(fUi->OKButton, &QPushButton::clicked, this, &TTBSuchenZEDialog::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
}

TTBSuchenZEDialog::~TTBSuchenZEDialog() = default;

TTBNrSelectionFrame* TTBSuchenZEDialog::Frame() const
{
  return fUi->TBNrSelectionFrame;
}

TDatumFrameV2* TTBSuchenZEDialog::DatumFrame() const
{
  return fUi->DatumFrame;
}

void TTBSuchenZEDialog::SetTBNrText(const QString& text)
{
  fUi->TBNrSelectionFrame->TBNrEdit()->setText(text);
}

QDate TTBSuchenZEDialog::Buchungsdatum() const
{
  return fUi->DatumFrame->Belegdatum();
}

void TTBSuchenZEDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (event->spontaneous())
    return;
  fUi->DatumFrame->InitZahlungGesperrt(Belegdatum, palette().color(QPalette::Window));
  TnoxEdit* edit = fUi->TBNrSelectionFrame->TBNrEdit();
  edit->setFocus(Qt::OtherFocusReason);
  // The preset number is selected whole, so that typing replaces it.
  edit->selectAll();
}

void TTBSuchenZEDialog::OKButtonClick()
{
  QString display;
  // The frame evaluates its text first and the input is read afterwards; the display text it
  // returns is not needed here.
  fUi->TBNrSelectionFrame->Calculate(display);
  const TTBNrEingabe& eingabe = fUi->TBNrSelectionFrame->Eingabe();
  TBNr = eingabe.TBNr;
  TBWoche = eingabe.TBWoche;
  TBJahr = eingabe.TBJahr;
  ReNr = eingabe.ReNr;
  ReJahr = eingabe.ReJahr;
  // Built from the same input as the numbers above, so condition and numbers belong together.
  SQLWhere = TBNrSQLWhere(eingabe);
  done(QDialog::Accepted);
}
