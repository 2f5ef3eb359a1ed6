/*
 * Keeps an editable one-column grid in step with the table Reklameart. Showing the form runs
 * Laden, which fills the grid and has NeueZeile append the entry row; a finished cell edit arrives
 * through itemChanged in Speichern, and Ctrl+Del leads to Loeschen. A row carries its state in its
 * item: the database key under Qt::UserRole, 0 for a row not yet stored, and the stored name under
 * kGespeichert. fLaedt must be up while code changes cells, so that such changes are not taken for
 * user input.
 */
#include "engagements/ReklameartDatenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"

#include "ui_ReklameartDatenForm.h"

#include <QtGui/QKeyEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {
// the stored name of a row, to put back after a refused change
constexpr int kGespeichert = Qt::UserRole + 1;
} // namespace

TReklameartDatenForm::TReklameartDatenForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ReklameartDatenForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("ReklameartDatenForm"));
  QTableWidget* grid = fUi->ReklameartGrid;
  grid->setColumnCount(1);
  grid->setHorizontalHeaderLabels({QStringLiteral("Reklameart")});
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setVisible(false);
  grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked
                        | QAbstractItemView::AnyKeyPressed);
  // itemChanged is emitted for changes made by code as well as for typed ones. Without the check
  // of fLaedt, the setData and setText calls in Speichern would start a save again from inside the
  // save.
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!fLaedt)
      Speichern(item->row());
  });
  connect(fUi->OkButton, &QPushButton::clicked, this, &QDialog::accept);
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TReklameartDatenForm::~TReklameartDatenForm() = default;

void TReklameartDatenForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  Laden();
}

void TReklameartDatenForm::Laden()
{
  fLaedt = true;
  QTableWidget* grid = fUi->ReklameartGrid;
  grid->setRowCount(0);
  RunStep([&] {
    QSqlQuery arten =
        noxGlobals->Run(QStringLiteral("SELECT ReklameartID, Reklameart FROM Reklameart ORDER BY Reklameart"));
    while (arten.next()) {
      const int row = grid->rowCount();
      grid->insertRow(row);
      auto* item = new QTableWidgetItem(arten.value(1).toString());
      item->setData(Qt::UserRole, arten.value(0).toInt());
      item->setData(kGespeichert, arten.value(1).toString());
      grid->setItem(row, 0, item);
    }
  });
  // Appended after the reading step whatever its result, so a new kind can be typed even into an
  // empty list. fLaedt is lowered only after this row is in place.
  NeueZeile();
  fLaedt = false;
}

void TReklameartDatenForm::NeueZeile()
{
  QTableWidget* grid = fUi->ReklameartGrid;
  const int row = grid->rowCount();
  grid->insertRow(row);
  auto* item = new QTableWidgetItem(QString());
  item->setData(Qt::UserRole, 0);
  item->setData(kGespeichert, QString());
  grid->setItem(row, 0, item);
}

bool TReklameartDatenForm::Speichern(int row)
{
  QTableWidgetItem* item = fUi->ReklameartGrid->item(row, 0);
  if (!item)
    return false;
  const int id = item->data(Qt::UserRole).toInt();
  const QString name = item->text().trimmed();
  const QString gespeichert = item->data(kGespeichert).toString();
  // Names are compared trimmed, so added blanks alone cause no write. Leaving the entry row empty
  // counts as success, too.
  if (name == gespeichert || (id == 0 && name.isEmpty()))
    return true;
  // Determined before the insert. Typing " Plakat " into last row 3 stores "Plakat", gives row 3
  // the returned key and appends row 4 for the next entry.
  const bool warLetzte = row == fUi->ReklameartGrid->rowCount() - 1;
  fLaedt = true;
  try {
    if (id == 0) {
      QSqlQuery neu = noxGlobals->Run(
          QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES (?) RETURNING ReklameartID"), {name});
      neu.next();
      item->setData(Qt::UserRole, neu.value(0).toInt());
      if (warLetzte)
        NeueZeile();
    } else {
      ExecSQLCommand(QStringLiteral("UPDATE Reklameart SET Reklameart = ? WHERE ReklameartID = ?"), {name, id});
    }
    item->setData(kGespeichert, name);
    item->setText(name);
  } catch (const std::exception& error) {
    // The old text goes back while fLaedt is still up. The flag is lowered before the message
    // appears, so that edits made afterwards are saved again.
    item->setText(gespeichert);
    fLaedt = false;
    noxFormServices().ShowDatabaseError(QString(), error);
    return false;
  }
  fLaedt = false;
  return true;
}

bool TReklameartDatenForm::Loeschen(int row)
{
  QTableWidgetItem* item = fUi->ReklameartGrid->item(row, 0);
  const int id = item ? item->data(Qt::UserRole).toInt() : 0;
  // The entry row has key 0, and without a current row the index is -1 and yields no item; both
  // end here without a statement.
  if (id <= 0)
    return false;
  if (!RunStep([&] { ExecSQLCommand(QStringLiteral("DELETE FROM Reklameart WHERE ReklameartID = ?"), {id}); }))
    return false;
  fLaedt = true;
  fUi->ReklameartGrid->removeRow(row);
  fLaedt = false;
  return true;
}

void TReklameartDatenForm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Delete && event->modifiers().testFlag(Qt::ControlModifier)) {
    Loeschen(fUi->ReklameartGrid->currentRow());
    return;
  }
  TnoxBasisForm::keyPressEvent(event);
}
