/*
 * Presents an allocation of one amount over open items in an editable grid. fZuweisung holds the
 * amount, the mode and the items, while the grid is a view whose amount column is also read back.
 * Zuweisen applies the mode and rebuilds the grid; after that, edits and the settle button change
 * single items, and Neuberechnen brings items, rows and sums into line. Writing to cells raises
 * the same signal as typing, so fSchreibt marks the window's own writes.
 */
#include "payments/receipts/ZahlungZuweisenUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_ZahlungZuweisenForm.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

constexpr int kSpalteTB = 0;
constexpr int kSpalteBetrag = 1;
constexpr int kSpalteRest = 2;

// The columns the user cannot edit are grey.
const QColor kGrau(208, 208, 208);

} // namespace

TZahlungZuweisenForm::TZahlungZuweisenForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ZahlungZuweisenForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  // The bare title is kept because showEvent appends a suffix at each showing; appending to the
  // current title would pile the suffixes up.
  fCaptionBase = windowTitle();
  QHeaderView* kopf = fUi->StringGrid->horizontalHeader();
  kopf->setSectionResizeMode(kSpalteTB, QHeaderView::ResizeToContents);
  kopf->setMinimumSectionSize(110);
  fUi->StringGrid->installEventFilter(this);
  connect(fUi->StringGrid, &QTableWidget::itemChanged, this, &TZahlungZuweisenForm::ZelleGeaendert);
  connect(fUi->AusgleichenButton, &QPushButton::clicked, this, &TZahlungZuweisenForm::AusgleichenButtonClick);
  connect(fUi->OKButton, &QPushButton::clicked, this, &TZahlungZuweisenForm::OKButtonClick);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
}

TZahlungZuweisenForm::~TZahlungZuweisenForm() = default;

// The window stores pointers and writes the amounts straight into the caller's items, so these
// must stay alive while the form uses them.
void TZahlungZuweisenForm::SetOPList(std::vector<t_OP*> items)
{
  fZuweisung.SetOPList(std::move(items));
}

QTableWidget* TZahlungZuweisenForm::StringGrid() const
{
  return fUi->StringGrid;
}

QLabel* TZahlungZuweisenForm::BetragLabel() const
{
  return fUi->BetragLabel;
}

QLabel* TZahlungZuweisenForm::ZugewiesenLabel() const
{
  return fUi->ZugewiesenLabel;
}

QLabel* TZahlungZuweisenForm::VerfuegbarLabel() const
{
  return fUi->VerfuegbarLabel;
}

QLabel* TZahlungZuweisenForm::TitelLabel() const
{
  return fUi->TitelLabel;
}

QPushButton* TZahlungZuweisenForm::OKButton() const
{
  return fUi->OKButton;
}

QPushButton* TZahlungZuweisenForm::AbbrechenButton() const
{
  return fUi->AbbrechenButton;
}

QPushButton* TZahlungZuweisenForm::AusgleichenButton() const
{
  return fUi->AusgleichenButton;
}

void TZahlungZuweisenForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Allocating again on a mere restore of the window would overwrite the user's corrections.
  if (event->spontaneous())
    return;
  setWindowTitle(fCaptionBase + (MVZ() ? QStringLiteral(" (Rest inkl. VZ)") : QStringLiteral(" (Rest ohne VZ)")));
  fUi->TitelLabel->setText(windowTitle());
  Zuweisen();
  fUi->StringGrid->setFocus();
}

bool TZahlungZuweisenForm::eventFilter(QObject* watched, QEvent* event)
{
  // the cursor stays in the amount column: left and right lead only to the grey columns
  if (watched == fUi->StringGrid && event->type() == QEvent::KeyPress) {
    const int taste = static_cast<QKeyEvent*>(event)->key();
    if (taste == Qt::Key_Left || taste == Qt::Key_Right)
      return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}

// The order matters: Neuberechnen reads the amounts from the grid, so the grid must be filled
// first or old cell texts would overwrite the new allocation.
void TZahlungZuweisenForm::Zuweisen()
{
  fZuweisung.Zuweisen();
  GridFuellen();
  NaechsteZeile();
  Neuberechnen();
}

void TZahlungZuweisenForm::GridFuellen()
{
  QTableWidget* grid = fUi->StringGrid;
  // Keeps ZelleGeaendert from taking the cells filled below for user input.
  fSchreibt = true;
  grid->setRowCount(int(OPList().size()));
  for (int row = 0; row < grid->rowCount(); ++row) {
    for (int spalte : {kSpalteTB, kSpalteBetrag, kSpalteRest}) {
      // The grid takes ownership in setItem and deletes the item that was in the cell before.
      auto* zelle = new QTableWidgetItem;
      if (spalte == kSpalteBetrag) {
        zelle->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      } else {
        zelle->setFlags(Qt::ItemIsEnabled);
        zelle->setBackground(kGrau);
        if (spalte == kSpalteRest)
          zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      grid->setItem(row, spalte, zelle);
    }
    grid->item(row, kSpalteTB)->setText(OPList().at(std::size_t(row))->TBAnzeige);
    ZeileSchreiben(row);
  }
  fSchreibt = false;
}

void TZahlungZuweisenForm::ZeileSchreiben(int row)
{
  // The earlier state is restored rather than cleared, because GridFuellen calls this with the
  // flag already set and still has rows to fill.
  const bool vorher = fSchreibt;
  fSchreibt = true;
  const t_OP* op = OPList().at(std::size_t(row));
  fUi->StringGrid->item(row, kSpalteBetrag)->setText(op->dieseZahlung.EditText());
  // The rest is the row's target less this payment: a target of 100.00 with 60.00 assigned shows
  // 40.00.
  fUi->StringGrid->item(row, kSpalteRest)
      ->setText((fZuweisung.Zielbetrag(std::size_t(row)) - op->dieseZahlung).EditText());
  fSchreibt = vorher;
}

void TZahlungZuweisenForm::NaechsteZeile()
{
  QTableWidget* grid = fUi->StringGrid;
  if (grid->rowCount() == 0)
    return;
  const int aktuell = grid->currentRow();
  // Goes back to the top after the last row: with three rows, 0 leads to 1 and 2 leads to 0. With
  // no current row it starts at 0.
  const int naechste = aktuell < 0 || aktuell >= grid->rowCount() - 1 ? 0 : aktuell + 1;
  grid->setCurrentCell(naechste, kSpalteBetrag);
}

void TZahlungZuweisenForm::Neuberechnen()
{
  QTableWidget* grid = fUi->StringGrid;
  // SetOPList does not refill the grid, so both can differ in length until Zuweisen runs; the
  // smaller count keeps the access within both.
  const int zeilen = std::min(grid->rowCount(), int(OPList().size()));
  for (int row = 0; row < zeilen; ++row) {
    const QTableWidgetItem* zelle = grid->item(row, kSpalteBetrag);
    const std::optional<TnoxBetrag> betrag = TnoxBetrag::FromGermanText(zelle ? zelle->text() : QString());
    if (betrag)
      OPList().at(std::size_t(row))->dieseZahlung = *betrag;
    else // the row keeps the amount it had
      noxFormServices().ShowMessage(QStringLiteral("keine Zahl"));
    ZeileSchreiben(row);
  }
  // The sums come after the loop, once the items hold the amounts read from the grid.
  fZuweisung.Neuberechnen();
  fUi->BetragLabel->setText(Betrag().ListText());
  fUi->ZugewiesenLabel->setText(fZuweisung.Zugewiesen().ListText());
  fUi->VerfuegbarLabel->setText(fZuweisung.Saldo().ListText());
}

void TZahlungZuweisenForm::ZelleGeaendert(QTableWidgetItem* item)
{
  if (fSchreibt || !item || item->column() != kSpalteBetrag || item->row() >= int(OPList().size()))
    return;
  const int row = item->row();
  // The entry goes through the allocation rules, which may cap it, so the cell is rewritten below
  // from the item and not from the typed text.
  const TZuweisung::TEingabe eingabe = fZuweisung.BetragEingeben(std::size_t(row), item->text());
  if (!eingabe.Betrag)
    noxFormServices().ShowMessage(eingabe.Fehler);
  // a refused text gives way to the amount the row had; an accepted one shows as capped
  ZeileSchreiben(row);
  Neuberechnen();
}

void TZahlungZuweisenForm::AusgleichenButtonClick()
{
  const int row = fUi->StringGrid->currentRow();
  if (row < 0 || row >= int(OPList().size()))
    return;
  fZuweisung.Ausgleichen(std::size_t(row));
  ZeileSchreiben(row);
  // Moves on so that repeated clicks settle one item after the other.
  NaechsteZeile();
  Neuberechnen();
}

void TZahlungZuweisenForm::OKButtonClick()
{
  // Brings the sums up to date with the grid before OKErlaubt judges them; a refusal leaves the
  // window open for correction.
  Neuberechnen();
  if (!fZuweisung.OKErlaubt()) {
    noxFormServices().ShowMessage(TZuweisung::kSummeZuHoch);
    return;
  }
  accept();
}
