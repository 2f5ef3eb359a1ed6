/*
 * Offers the cinemas an engagement can move to in a modal grid and returns the keys of the chosen
 * row. TheaterWechseln drives it: SetEinsatz stores the statement in fAbfrage, showing the dialog
 * makes LoadGrid run it, and after OK Auswahl reads the keys back out of the grid's items.
 * SetEinsatz has to come before exec, because LoadGrid leaves the grid empty while the statement
 * is empty.
 */
#include "engagements/EinsatzTheaterWechselUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"

#include "framework/util/noxKunden.h"
#include "ui_EinsatzTheaterWechselForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <algorithm>
#include <utility>

namespace {

// The grid's columns; the three keys are kept with the row but not shown.
enum TTheaterSpalte { kTheaterID, kOrtID, kBetreiberID, kOrt, kTheater, kAbspielringNr, kSpalten };

} // namespace

TEinsatzTheaterWechselForm::TEinsatzTheaterWechselForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::EinsatzTheaterWechselForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  QTableWidget* grid = fUi->TheaterGrid;
  for (int spalte : {kTheaterID, kOrtID, kBetreiberID})
    grid->setColumnHidden(spalte, true);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TEinsatzTheaterWechselForm::~TEinsatzTheaterWechselForm() = default;

QTableWidget* TEinsatzTheaterWechselForm::Grid() const
{
  return fUi->TheaterGrid;
}

TTheaterWechselAbfrage TEinsatzTheaterWechselForm::Abfrage(int kundennummer, int konzernID, int betreiberID,
                                                           int abspielringNr)
{
  // this customer moves engagements within the chain, not the operator
  const bool konzern = kundennummer == kKundeRheinfilm;
  // The column order must match TTheaterSpalte, since LoadGrid reads the values by position.
  const QString spalten = QStringLiteral("SELECT DISTINCT TheaterID, OrtID, BetreiberID, Ort, Theater, AbspielringNr "
                                         "FROM qryTheater ");
  const QString netz = konzern ? QStringLiteral("KonzernID = ?") : QStringLiteral("BetreiberID = ?");
  const int netzID = konzern ? konzernID : betreiberID;
  // The values are bound in the order of the placeholders: operator 12 with circuit 3 gives
  // "BetreiberID = ? OR AbspielringNr = ?" with {12, 3}. A circuit of 0 must not get here, or the
  // OR would add the cinemas that have no circuit.
  if (abspielringNr > 0)
    return {spalten + QStringLiteral("WHERE (") + netz
                + QStringLiteral(" OR AbspielringNr = ?) ORDER BY AbspielringNr, Ort, Theater"),
            {netzID, abspielringNr}};
  return {spalten + QStringLiteral("WHERE ") + netz + QStringLiteral(" ORDER BY Ort, Theater"), {netzID}};
}

void TEinsatzTheaterWechselForm::SetEinsatz(int konzernID, int betreiberID, int abspielringNr)
{
  fAbfrage = Abfrage(noxGlobals->noxKundennummer(), konzernID, betreiberID, abspielringNr);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored; reloading then would throw away the user's selection.
void TEinsatzTheaterWechselForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  if (!event->spontaneous())
    LoadGrid();
}

void TEinsatzTheaterWechselForm::LoadGrid()
{
  QTableWidget* grid = fUi->TheaterGrid;
  // Clears the rows of an earlier show, which the loop below would otherwise append to.
  grid->setRowCount(0);
  if (fAbfrage.SQL.isEmpty())
    return;
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(fAbfrage.SQL, fAbfrage.Parameter);
    while (query.next()) {
      const int row = grid->rowCount();
      grid->insertRow(row);
      for (int spalte = 0; spalte < kSpalten; ++spalte) {
        QString text = query.value(spalte).toString();
        // no circuit (0) shows nothing
        if (spalte == kAbspielringNr && query.value(spalte).toInt() == 0)
          text.clear();
        auto* item = new QTableWidgetItem(text);
        // Keeps the raw value beside the text, so Auswahl gets its keys without parsing what is
        // displayed.
        item->setData(Qt::UserRole, query.value(spalte));
        if (spalte == kAbspielringNr)
          item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The grid takes ownership of the item. Hidden columns get one too, which lets Auswahl
        // dereference the items of a row unchecked.
        grid->setItem(row, spalte, item);
      }
    }
  });
  FitColumns();
  // Preselects the first row, so OK without a click picks that cinema. The current cell is put in
  // kOrt because the columns before it are hidden.
  if (grid->rowCount() > 0)
    grid->setCurrentCell(0, kOrt);
}

// The widths the list was laid out with, widened where a name or the title needs more: on this
// screen font the titles and names would otherwise be cut.
void TEinsatzTheaterWechselForm::FitColumns()
{
  QTableWidget* grid = fUi->TheaterGrid;
  // The listed width is a minimum: contents needing 140 leave kOrt at 180, contents needing 210
  // widen it to 210.
  for (const auto& [spalte, breite] : {std::pair{kOrt, 180}, std::pair{kTheater, 180}, std::pair{kAbspielringNr, 30}}) {
    grid->resizeColumnToContents(spalte);
    grid->setColumnWidth(spalte, std::max(breite, grid->columnWidth(spalte)));
  }
}

std::optional<TTheaterWechselWahl> TEinsatzTheaterWechselForm::Auswahl() const
{
  const QTableWidget* grid = fUi->TheaterGrid;
  const int row = grid->currentRow();
  // currentRow is -1 when no cell is current, as in an empty grid.
  if (row < 0 || row >= grid->rowCount())
    return std::nullopt;
  const auto key = [grid, row](int spalte) { return grid->item(row, spalte)->data(Qt::UserRole).toInt(); };
  return TTheaterWechselWahl{key(kTheaterID), key(kOrtID), key(kBetreiberID)};
}

std::optional<TTheaterWechselWahl> TheaterWechseln(QWidget* parent, int konzernID, int betreiberID, int abspielringNr)
{
  TEinsatzTheaterWechselForm form(parent);
  form.SetEinsatz(konzernID, betreiberID, abspielringNr);
  if (form.exec() != QDialog::Accepted)
    return std::nullopt;
  // Read while the form still exists; the result holds plain keys and outlives it.
  return form.Auswahl();
}
