/*
 * Lists film versions in a grid and writes changed active flags back one row at a time. Typing in
 * the flag cell only marks the row as pending in fPendingRow; WriteRow does the update once the
 * grid moves to another row, another row is edited, the filter changes or the dialog closes. At
 * most one row is pending at any time. The flag cell carries the version's id, the stored flag and
 * the typed flag, which is how WriteRow knows whether there is anything to save. The combo boxes
 * are filled on the first show, before the list is first read.
 */
#include "engagements/FassungenDialogUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"

#include "ui_FassungenDialogForm.h"

#include <QtCore/QSignalBlocker>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

namespace {

const QString kListSQL = QStringLiteral("SELECT * FROM qryAlleFassungen ");
const QString kOrderSQL = QStringLiteral(" ORDER BY FassungSortierung");
// Reads through the same view as the list, so a refreshed row gets its values from the same
// columns.
const QString kRefreshSQL = QStringLiteral("SELECT * FROM qryAlleFassungen  WHERE FassungID = ?");
const QString kUpdateSQL = QStringLiteral("UPDATE Fassung SET Aktiv = ? WHERE FassungID = ?");

// Data kept on the flag cell: the version's id, the flag as last read from the database and the
// flag as typed. The row counts as changed while the last two differ.
constexpr int IDRolle = Qt::UserRole;
constexpr int AktivRolle = Qt::UserRole + 1;
constexpr int NeuRolle = Qt::UserRole + 2;

enum TFassungSpalte { SpalteAktiv = 0, SpalteFassung = 1, SpalteCode = 2 };

// Leaves the flag column as the only one that takes typing.
QTableWidgetItem* ReadOnly(const QString& text)
{
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

} // namespace

TFassungenDialogForm::TFassungenDialogForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::FassungenDialogForm>())
{
  fUi->setupUi(this);
  fUi->StatusRadioGroup->SetItems({QStringLiteral("Alle"), QStringLiteral("Aktiv"), QStringLiteral("Nicht aktiv")});
  fUi->StatusRadioGroup->SetItemIndex(0);
  fUi->DimensionRadioGroup->SetItems({QStringLiteral("Alle"), QStringLiteral("2D"), QStringLiteral("3D")});
  fUi->DimensionRadioGroup->SetItemIndex(0);
  QHeaderView* header = fUi->FassungGrid->horizontalHeader();
  fUi->FassungGrid->setColumnWidth(SpalteAktiv, 45);
  fUi->FassungGrid->setColumnWidth(SpalteFassung, 300);
  fUi->FassungGrid->setColumnWidth(SpalteCode, 100);
  header->setStretchLastSection(true);
  fUi->FassungGrid->verticalHeader()->setDefaultSectionSize(20);

  // Filling the combo boxes can move their index; the flag keeps that from running the query
  // before both lists are ready.
  const auto filtern = [this] {
    if (!fFilling)
      Filtern();
  };
  connect(fUi->StatusRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, filtern);
  connect(fUi->DimensionRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, filtern);
  connect(fUi->BasisFassungComboBox, &QComboBox::currentIndexChanged, this, filtern);
  fUi->BasisFassungComboBox->OnExitChange = [filtern](QObject*) { filtern(); };
  fUi->SpracheComboBox->OnExitChange = [filtern](QObject*) { filtern(); };
  // QComboBox emits activated only for a choice made by the user, so setting the language from
  // code does not refilter through this connection.
  connect(fUi->SpracheComboBox, &QComboBox::activated, this, filtern);
  // itemChanged also fires when code alters a cell, so the methods that fill or normalise cells
  // block the grid's signals while they do it.
  connect(fUi->FassungGrid, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { AktivEdited(item->row(), item->column()); });
  // Moving between cells of one row does not write. The previous row is -1 when there was no
  // current cell.
  connect(fUi->FassungGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (previous >= 0 && previous != row)
      WriteRow(previous);
  });
  // Escape and the window's close button end in done as well, through QDialog::reject, so the
  // pending row is written on those ways too.
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

TFassungenDialogForm::~TFassungenDialogForm() = default;

QTableWidget* TFassungenDialogForm::FassungGrid() const
{
  return fUi->FassungGrid;
}

TnoxComboBox* TFassungenDialogForm::BasisFassungComboBox() const
{
  return fUi->BasisFassungComboBox;
}

TnoxComboBox* TFassungenDialogForm::SpracheComboBox() const
{
  return fUi->SpracheComboBox;
}

TnoxRadioGroup* TFassungenDialogForm::StatusRadioGroup() const
{
  return fUi->StatusRadioGroup;
}

TnoxRadioGroup* TFassungenDialogForm::DimensionRadioGroup() const
{
  return fUi->DimensionRadioGroup;
}

void TFassungenDialogForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Showing the dialog again keeps the lists and the rows it had.
  if (fShown)
    return;
  fShown = true;
  FillCombos();
  Filtern();
}

void TFassungenDialogForm::done(int result)
{
  // the edited row is written as the grid leaves it, also when the dialog closes: leaving the
  // current cell commits an open editor first
  fUi->FassungGrid->setCurrentItem(nullptr);
  // Clearing the current cell may already have written the row through currentCellChanged, which
  // resets fPendingRow. This catches an edit that is still pending after that.
  if (fPendingRow >= 0)
    WriteRow(fPendingRow);
  QDialog::done(result);
}

void TFassungenDialogForm::FillCombos()
{
  fFilling = true;
  TnoxComboBox* basis = fUi->BasisFassungComboBox;
  basis->SetShowNoSelection(true);
  basis->SetNoSelectionDisplayString(QStringLiteral("<alle Fassungen>"));
  // The grouping gives one entry per base version, however many versions share it.
  basis->SetListSQL(QStringLiteral("SELECT BasisFassungID ID, BasisFassung Bezeichnung FROM qryAlleFassungen GROUP "
                                   "BY BasisFassungID, BasisFassung ORDER BY Bezeichnung"));
  basis->FillList();
  TnoxComboBox* sprache = fUi->SpracheComboBox;
  sprache->SetShowNoSelection(true);
  sprache->SetNoSelectionDisplayString(QStringLiteral("<Alle Sprachen>"));
  sprache->SetListSQL(QStringLiteral("SELECT SprachFassungID ID, SprachFassung Bezeichnung FROM qryAlleFassungen "
                                     "GROUP BY SprachFassungID, SprachFassung ORDER BY Bezeichnung"));
  sprache->FillList();
  fFilling = false;
}

QString TFassungenDialogForm::FilterSQL() const
{
  // The constant condition lets each part start with AND. Status "Aktiv" with "3D" gives " WHERE
  // 1=1  AND Aktiv = 1  AND Dimension = 3 ".
  QString where = QStringLiteral(" WHERE 1=1 ");
  const int status = fUi->StatusRadioGroup->ItemIndex();
  if (status == 1)
    where += QStringLiteral(" AND Aktiv = 1 ");
  else if (status == 2)
    where += QStringLiteral(" AND Aktiv = 0 ");
  // Index 1 is 2D and index 2 is 3D, so the column value is the index plus one; index 0 adds no
  // condition.
  const int dimension = fUi->DimensionRadioGroup->ItemIndex();
  if (dimension == 1)
    where += QStringLiteral(" AND Dimension = 2 ");
  else if (dimension == 2)
    where += QStringLiteral(" AND Dimension = 3 ");
  const int basis = fUi->BasisFassungComboBox->ItemKey();
  if (basis > 0)
    where += QStringLiteral(" AND BasisFassungID = ") + QString::number(basis);
  const int sprache = fUi->SpracheComboBox->ItemKey();
  if (sprache > 0)
    where += QStringLiteral(" AND SprachFassungID = ") + QString::number(sprache);
  return where;
}

void TFassungenDialogForm::ShowRow(int row, int fassungID, bool aktiv, const QString& fassung, const QString& code)
{
  // Setting the items would otherwise raise itemChanged and mark a row that is merely being
  // displayed as edited.
  const QSignalBlocker blocker(fUi->FassungGrid);
  auto* aktivItem = new QTableWidgetItem(aktiv ? QStringLiteral("X") : QString());
  aktivItem->setData(IDRolle, fassungID);
  // Both flags start equal, so a freshly shown row counts as unchanged.
  aktivItem->setData(AktivRolle, aktiv);
  aktivItem->setData(NeuRolle, aktiv);
  aktivItem->setTextAlignment(Qt::AlignCenter);
  fUi->FassungGrid->setItem(row, SpalteAktiv, aktivItem);
  fUi->FassungGrid->setItem(row, SpalteFassung, ReadOnly(fassung));
  fUi->FassungGrid->setItem(row, SpalteCode, ReadOnly(code));
}

void TFassungenDialogForm::Filtern()
{
  // fPendingRow is a position in the present grid. After the refill the same number could mean
  // another version, so the write has to come first.
  if (fPendingRow >= 0)
    WriteRow(fPendingRow);
  QSqlQuery query = noxGlobals->Run(kListSQL + FilterSQL() + kOrderSQL);
  const QSqlRecord record = query.record();
  // The positions are looked up by name, so the column order behind SELECT * does not matter;
  // QSqlRecord ignores case in field names.
  const int id = record.indexOf(QStringLiteral("fassungid"));
  const int aktiv = record.indexOf(QStringLiteral("aktiv"));
  const int fassung = record.indexOf(QStringLiteral("fassung"));
  const int code = record.indexOf(QStringLiteral("fassungcode"));
  // Emptying the grid would otherwise report a change of the current cell. The blocker inside
  // ShowRow restores the state it found, so the signals stay blocked until this one ends.
  const QSignalBlocker blocker(fUi->FassungGrid);
  fUi->FassungGrid->setRowCount(0);
  while (query.next()) {
    const int row = fUi->FassungGrid->rowCount();
    fUi->FassungGrid->insertRow(row);
    ShowRow(row, query.value(id).toInt(), query.value(aktiv).toInt() != 0, query.value(fassung).toString(),
            query.value(code).toString());
  }
}

void TFassungenDialogForm::AktivEdited(int row, int column)
{
  if (column != SpalteAktiv)
    return;
  QTableWidgetItem* item = fUi->FassungGrid->item(row, SpalteAktiv);
  // " x " and "X" both switch the version on; an empty cell, or a word such as "ja", switches it
  // off.
  const bool aktiv = item->text().trimmed().compare(QStringLiteral("x"), Qt::CaseInsensitive) == 0;
  {
    // Storing the flag and rewriting the text would each raise itemChanged again and call this
    // method from within itself.
    const QSignalBlocker blocker(fUi->FassungGrid);
    item->setData(NeuRolle, aktiv);
    item->setText(aktiv ? QStringLiteral("X") : QString());
  }
  // A second edited row pushes out the first, which keeps a single pending row. The new row is
  // recorded afterwards, because WriteRow sets fPendingRow to -1.
  if (fPendingRow >= 0 && fPendingRow != row)
    WriteRow(fPendingRow);
  fPendingRow = row;
}

void TFassungenDialogForm::WriteRow(int row)
{
  // The grid reports each row it leaves, edited or not; rows that are not pending are ignored
  // here.
  if (row != fPendingRow)
    return;
  // Cleared before the write, so a further call for the same row finds nothing to do.
  fPendingRow = -1;
  const QTableWidgetItem* item = fUi->FassungGrid->item(row, SpalteAktiv);
  // An "X" removed and typed in again ends with equal flags and causes no update.
  if (!item || item->data(NeuRolle) == item->data(AktivRolle))
    return;
  try {
    ExecSQLCommand(kUpdateSQL, {item->data(NeuRolle).toBool() ? 1 : 0, item->data(IDRolle).toInt()});
  } catch (const std::exception&) {
    // not shown: the row shows what the database holds
  }
  // Runs after success and failure alike and sets both flags to the stored value again.
  RefreshRow(row);
}

void TFassungenDialogForm::RefreshRow(int row)
{
  const int fassungID = fUi->FassungGrid->item(row, SpalteAktiv)->data(IDRolle).toInt();
  QSqlQuery query = noxGlobals->Run(kRefreshSQL, {fassungID});
  // A version that the view no longer returns leaves its row as it stands. A version that no
  // longer fits the filter also stays visible: switched off under "Aktiv", it disappears only with
  // the next Filtern.
  if (!query.next())
    return;
  const QSqlRecord record = query.record();
  ShowRow(row, fassungID, record.value(QStringLiteral("aktiv")).toInt() != 0,
          record.value(QStringLiteral("fassung")).toString(), record.value(QStringLiteral("fassungcode")).toString());
}

void ShowFassungenDialog(QWidget* parent)
{
  TFassungenDialogForm dialog(parent);
  dialog.exec();
}
