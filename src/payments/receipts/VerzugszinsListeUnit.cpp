/*
 * Computes interest on arrears for a set of items, writes it into each item's VZneu and lets the
 * user strike it out row by row. The list works directly on the caller's items through pointers,
 * so VZneu is both its input and its result. Accepting clears the interest of unticked rows; any
 * other result clears it for the whole list. The items must therefore outlive the dialog.
 */
#include "payments/receipts/VerzugszinsListeUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/core/VerzugszinsUnit.h"

#include "ui_VerzugszinsListeForm.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

// The column numbers also index the text array in GridFuellen, so the order there has to match.
constexpr int kSpalteTB = 0;
constexpr int kSpalteTage = 1;
constexpr int kSpalteZahlung = 2;
constexpr int kSpalteVZ = 3;
constexpr int kSpalteErzeugen = 4;

const QColor kGrau(208, 208, 208);

} // namespace

std::vector<t_OP*> NeueVerzugszinsen(const TnoxGlobals& session, const std::vector<t_OP*>& items,
                                     const QDate& belegdatum)
{
  std::vector<t_OP*> mitZins;
  if (items.empty())
    return mitZins;
  const TnoxSatz satz = session.Verzugszinssatz();
  const TnoxBetrag ab = session.VerzugszinsAb();
  // computed for every item before any is changed, so that a failure leaves all as they were
  std::vector<TnoxBetrag> zinsen;
  zinsen.reserve(items.size());
  // `zinsen` runs parallel to `items`: entry i belongs to item i, which the second loop relies on.
  for (const t_OP* op : items)
    zinsen.push_back(TnoxBetrag::FromDezimal(
        RoundDecimals(2, CalcVerzugszins(op->Zahlungstermin.date(), belegdatum, op->dieseZahlung, satz))));
  // An item's interest is the one of its present amount: an earlier run's figure for another
  // amount must not survive a run whose interest is at or below the minimum.
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With a minimum of 5.00, interest of 5.00 is dropped and 5.01 is kept. The comparison with
    // zero matters when the minimum is negative, where interest of 0 would otherwise pass.
    const bool faellig = zinsen[i] > ab && zinsen[i] > TnoxBetrag();
    items[i]->VZneu = faellig ? zinsen[i] : TnoxBetrag();
    if (faellig)
      mitZins.push_back(items[i]);
  }
  return mitZins;
}

bool VerzugszinsenAnbieten(const TnoxGlobals& session, const std::vector<t_OP*>& items, const QDate& belegdatum,
                           QWidget* parent)
{
  std::vector<t_OP*> mitZins = NeueVerzugszinsen(session, items, belegdatum);
  // False here means that no list was shown, yet VZneu may have changed: it has been reset to 0
  // for the items.
  if (mitZins.empty())
    return false;
  TVerzugszinsListeForm liste(parent);
  liste.SetOPList(std::move(mitZins));
  liste.SetBelegdatum(belegdatum);
  return liste.exec() == QDialog::Accepted;
}

TVerzugszinsListeForm::TVerzugszinsListeForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::VerzugszinsListeForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  QHeaderView* kopf = fUi->StringGrid->horizontalHeader();
  kopf->setMinimumSectionSize(80);
  kopf->setSectionResizeMode(kSpalteTB, QHeaderView::ResizeToContents);
  fUi->StringGrid->installEventFilter(this);
  connect(fUi->AlleCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    // Sets all rows to the box's state. Unticking a single row does not change the box.
    for (int row = 0; row < fUi->StringGrid->rowCount(); ++row)
      SetAngekreuzt(row, checked);
  });
  connect(fUi->OKButton, &QPushButton::clicked, this, &TVerzugszinsListeForm::OKButtonClick);
  connect(fUi->KeinenVZButton, &QPushButton::clicked, this, &TVerzugszinsListeForm::KeinenVZButtonClick);
  InitBasisForm();
}

TVerzugszinsListeForm::~TVerzugszinsListeForm() = default;

QTableWidget* TVerzugszinsListeForm::Grid() const
{
  return fUi->StringGrid;
}

QCheckBox* TVerzugszinsListeForm::AlleCheckBox() const
{
  return fUi->AlleCheckBox;
}

QPushButton* TVerzugszinsListeForm::OKButton() const
{
  return fUi->OKButton;
}

QPushButton* TVerzugszinsListeForm::KeinenVZButton() const
{
  return fUi->KeinenVZButton;
}

bool TVerzugszinsListeForm::Angekreuzt(int row) const
{
  // A row without a cell, such as one beyond the end, counts as not ticked.
  const QTableWidgetItem* zelle = fUi->StringGrid->item(row, kSpalteErzeugen);
  return zelle && zelle->checkState() == Qt::Checked;
}

void TVerzugszinsListeForm::SetAngekreuzt(int row, bool checked)
{
  if (QTableWidgetItem* zelle = fUi->StringGrid->item(row, kSpalteErzeugen))
    zelle->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TVerzugszinsListeForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  if (event->spontaneous())
    return;
  GridFuellen();
  // every row starts ticked; the user unticks what is not to be charged
  fUi->AlleCheckBox->setChecked(false);
  // The box emits `toggled` only on a change. Going through false first makes sure the signal
  // fires and ticks the freshly filled rows, even if the box was still ticked from an earlier
  // showing.
  fUi->AlleCheckBox->setChecked(true);
  fUi->StringGrid->setFocus();
  if (fUi->StringGrid->rowCount() > 0)
    fUi->StringGrid->setCurrentCell(0, kSpalteErzeugen);
}

bool TVerzugszinsListeForm::eventFilter(QObject* watched, QEvent* event)
{
  // the cursor stays on the tick boxes
  if (watched == fUi->StringGrid && event->type() == QEvent::KeyPress) {
    // Returning true swallows the left and right keys; up and down go on to the grid and change
    // the row.
    const int taste = static_cast<QKeyEvent*>(event)->key();
    if (taste == Qt::Key_Left || taste == Qt::Key_Right)
      return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}

void TVerzugszinsListeForm::GridFuellen()
{
  QTableWidget* grid = fUi->StringGrid;
  grid->setRowCount(int(fOPList.size()));
  for (int row = 0; row < grid->rowCount(); ++row) {
    const t_OP* op = fOPList.at(std::size_t(row));
    // Days from the due date to the document date: due on 1 March and paid on 11 March gives 10.
    // Without a due date 0 is shown.
    const qint64 tage = op->Zahlungstermin.isValid() ? op->Zahlungstermin.date().daysTo(fBelegdatum) : 0;
    const QString texte[] = {op->TBAnzeige, QString::number(tage), op->dieseZahlung.EditText(), op->VZneu.EditText()};
    for (int spalte = kSpalteTB; spalte <= kSpalteVZ; ++spalte) {
      auto* zelle = new QTableWidgetItem(texte[spalte]);
      zelle->setFlags(Qt::ItemIsEnabled);
      zelle->setBackground(kGrau);
      if (spalte != kSpalteTB)
        zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(row, spalte, zelle);
    }
    // The tick cell is the only one the user can check. It starts unticked, and showEvent ticks it
    // through the box for all rows.
    auto* haken = new QTableWidgetItem;
    haken->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    haken->setCheckState(Qt::Unchecked);
    grid->setItem(row, kSpalteErzeugen, haken);
  }
}

void TVerzugszinsListeForm::OKButtonClick()
{
  // Goes by fOPList, whose order is that of the grid rows; ticked items keep the interest already
  // computed. This has to happen before accept, which ends the dialog.
  for (int row = 0; row < int(fOPList.size()); ++row)
    if (!Angekreuzt(row))
      fOPList.at(std::size_t(row))->VZneu = TnoxBetrag();
  accept();
}

void TVerzugszinsListeForm::KeinenVZButtonClick()
{
  // Clearing the interest is left to `done`, where QDialog's reject ends up, as do Esc and the
  // close button.
  reject();
}

void TVerzugszinsListeForm::done(int result)
{
  // the interest was computed before the list was shown: dismissing it must take all of it back
  if (result != QDialog::Accepted) {
    for (t_OP* op : fOPList)
      op->VZneu = TnoxBetrag();
  }
  TnoxBasisForm::done(result);
}
