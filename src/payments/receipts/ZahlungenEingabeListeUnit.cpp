/*
 * Keeps a running list of payments in a tool window and compares their sum with an expected total.
 * The free functions at the end are the way in for menus and payment dialogs; they work on the one
 * window held in gProtokoll and, apart from showing it, do nothing while there is none. Each row
 * carries its payment's id, so a repeated report updates the row instead of adding another.
 * Changes to the rows end in Neuberechnen, which derives the sum from the displayed amounts.
 */
#include "payments/receipts/ZahlungenEingabeListeUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "payments/receipts/ZahlungSummeUnit.h"

#include "ui_ZahlungenEingabeListeForm.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QTableWidget>

namespace {

// A QPointer turns null by itself when the window is destroyed by other means than closing, for
// example together with its parent.
QPointer<TZahlungenEingabeListeForm> gProtokoll;

const QString kGeloescht = QStringLiteral("#gelöscht#");

} // namespace

TZahlungenEingabeListeForm::TZahlungenEingabeListeForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::ZahlungenEingabeListeForm>())
{
  fUi->setupUi(this);
  // closing ends the protocol: the next one starts as a new, empty window
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->ZahlungenGrid->setColumnWidth(0, 120);
  fUi->ZahlungenGrid->setColumnWidth(1, 80);
  fUi->ZahlungenGrid->setRowCount(1);
  // Id 0 marks this row as free, which is how Add recognises it for the first payment.
  SetZeile(0, 0, QString(), QString());
  Neuberechnen();
  fUi->GesamtSummeLabel->setText(fGesamtSumme.ListText());
}

TZahlungenEingabeListeForm::~TZahlungenEingabeListeForm() = default;

QTableWidget* TZahlungenEingabeListeForm::Grid() const
{
  return fUi->ZahlungenGrid;
}

// The id sits as user data on the first column's cell, independent of the text shown there.
int TZahlungenEingabeListeForm::ZahlungID(int row) const
{
  const QTableWidgetItem* item = fUi->ZahlungenGrid->item(row, 0);
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

int TZahlungenEingabeListeForm::ZeileVon(int zahlungID) const
{
  for (int row = 0; row < fUi->ZahlungenGrid->rowCount(); ++row)
    if (ZahlungID(row) == zahlungID)
      return row;
  return -1;
}

// Replaces both cells; the grid owns the new items and deletes the old ones.
void TZahlungenEingabeListeForm::SetZeile(int row, int zahlungID, const QString& tbAnzeige, const QString& betrag)
{
  auto* nummer = new QTableWidgetItem(tbAnzeige);
  nummer->setData(Qt::UserRole, zahlungID);
  auto* wert = new QTableWidgetItem(betrag);
  wert->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fUi->ZahlungenGrid->setItem(row, 0, nummer);
  fUi->ZahlungenGrid->setItem(row, 1, wert);
}

void TZahlungenEingabeListeForm::Add(int zahlungID)
{
  // read first: a failing read leaves the list as it was
  QString tbAnzeige;
  QString betrag;
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral(" SELECT qryZahlung.ZahlungID,  qryEinsatz.TBAnzeige TBAnzeige,  qryZahlung.BruttoBetrag "
                     "BruttoBetrag  FROM qryZahlung INNER JOIN qryEinsatz ON qryZahlung.EinsatzID = "
                     "qryEinsatz.EinsatzID  WHERE ZahlungID = ?"),
      {zahlungID});
  // If the payment is not found, both texts stay empty and the row is still listed under its id.
  if (query.next()) {
    tbAnzeige = query.value(1).toString();
    betrag = TnoxBetrag::FromVariant(query.value(2)).EditText();
  }
  QTableWidget* grid = fUi->ZahlungenGrid;
  int row = ZeileVon(zahlungID);
  if (row < 0) {
    // the fresh protocol's empty row takes the first payment; a row that holds a payment is never
    // taken over, even when that payment showed no text
    const QTableWidgetItem* erste = grid->rowCount() == 1 ? grid->item(0, 0) : nullptr;
    if (erste && erste->text().trimmed().isEmpty() && ZahlungID(0) == 0) {
      row = 0;
    } else {
      // After Reset there are no rows at all, so the next payment is appended as row 0.
      row = grid->rowCount();
      grid->setRowCount(row + 1);
    }
  }
  SetZeile(row, zahlungID, tbAnzeige, betrag);
  Neuberechnen();
  grid->selectRow(row);
  grid->scrollToItem(grid->item(row, 0), QAbstractItemView::PositionAtCenter);
}

void TZahlungenEingabeListeForm::Delete(int zahlungID)
{
  const int row = ZeileVon(zahlungID);
  // The row keeps its id, so a later report for the same payment finds it again. Id 0 is excluded
  // because it would match the free row. A deleted payment of 25.00 lowers the sum by 25.00.
  if (row >= 0 && zahlungID != 0)
    SetZeile(row, zahlungID, kGeloescht, TnoxBetrag().EditText());
  Neuberechnen();
}

void TZahlungenEingabeListeForm::Reset()
{
  fUi->ZahlungenGrid->setRowCount(0);
  // Cleared before Neuberechnen, which shows the difference computed from it.
  fGesamtSumme = TnoxBetrag();
  fUi->GesamtSummeLabel->setText(fGesamtSumme.ListText());
  Neuberechnen();
}

void TZahlungenEingabeListeForm::SetGesamtSumme(const TnoxBetrag& value)
{
  if (value == fGesamtSumme)
    return;
  fGesamtSumme = value;
  fUi->GesamtSummeLabel->setText(fGesamtSumme.ListText());
  // The difference is the expected total less the sum: 100.00 expected and 75.00 listed show
  // 25.00, and a sum above the total gives a negative value.
  fUi->DifferenzLabel->setText(Differenz().ListText());
}

void TZahlungenEingabeListeForm::Neuberechnen()
{
  // the sum is read back from the amounts as shown, so that what the user sees is what is added
  TnoxBetrag summe;
  const QTableWidget* grid = fUi->ZahlungenGrid;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QTableWidgetItem* item = grid->item(row, 1);
    // A text that is no number, such as that of the free row, adds nothing to the sum.
    if (const std::optional<TnoxDezimal> zahl = item ? DeutscheZahl(item->text()) : std::nullopt)
      summe += TnoxBetrag::FromDezimal(*zahl);
  }
  fSumme = summe;
  fUi->SummeLabel->setText(fSumme.ListText());
  fUi->DifferenzLabel->setText(Differenz().ListText());
  fUi->AnzahlLabel->setText(QString::number(grid->rowCount()) + QStringLiteral(" Einträge"));
}

// Qt deletes a window closed with WA_DeleteOnClose later, from the event loop, so gProtokoll would
// still point to it for a while if it were not cleared here. An ignored close leaves the protocol
// in place.
void TZahlungenEingabeListeForm::closeEvent(QCloseEvent* event)
{
  QWidget::closeEvent(event);
  if (!event->isAccepted())
    return;
  // the protocol ends here, before the window is gone: a report or a new "&Protokoll einblenden"
  // right after the close must not reach this window any more
  if (gProtokoll == this)
    gProtokoll = nullptr;
  // gProtokoll is already null here, so a hide request triggered by this call would find nothing
  // to do.
  noxMainWindowServices().SetProtokollEinblendenChecked(false);
}

TZahlungenEingabeListeForm* ZahlungenEingabeListeForm()
{
  return gProtokoll.data();
}

void ZahlungsprotokollEinblenden(bool einblenden, QWidget* parent)
{
  if (!einblenden) {
    // Hiding is not closing: the window lives on with its rows and its expected total.
    if (gProtokoll)
      gProtokoll->hide();
    return;
  }
  if (!gProtokoll)
    gProtokoll = new TZahlungenEingabeListeForm(parent);
  if (!gProtokoll->isVisible())
    gProtokoll->show();
}

void ZahlungsprotokollZuruecksetzen()
{
  if (gProtokoll)
    gProtokoll->Reset();
}

void ZahlungsprotokollSummeFestlegen(QWidget* parent)
{
  if (!gProtokoll)
    return;
  TZahlungSummeForm dialog(parent);
  if (dialog.exec() != QDialog::Accepted)
    return;
  // Betrag throws on text that is no number; this happens before SetGesamtSumme, so the old total
  // stays.
  RunStep([&dialog] {
    const TnoxBetrag betrag = dialog.Betrag();
    // the window may have been closed while the dialog was open
    if (gProtokoll)
      gProtokoll->SetGesamtSumme(betrag);
  });
}

bool ZahlungsprotokollAdd(int zahlungID)
{
  if (!gProtokoll)
    return false;
  // False thus means either that there is no protocol or that reading the payment failed.
  return RunStep([zahlungID] { gProtokoll->Add(zahlungID); });
}

bool ZahlungsprotokollDelete(int zahlungID)
{
  if (!gProtokoll)
    return false;
  // Needs no database read, so it also works after the payment's row is gone; a payment that is
  // not listed leaves the rows unchanged.
  return RunStep([zahlungID] { gProtokoll->Delete(zahlungID); });
}
