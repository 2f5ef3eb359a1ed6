/*
 * Lets the user build a SELECT statement by choosing objects, columns, joins and conditions, or
 * edit it as plain text when the design cannot be recovered from it. Prepare must run before the
 * window is shown: it loads the metadata, fills the tree and tries to turn the given statement
 * into a design. The design is the single source of truth; actions that add or remove something
 * change it and call Rebuild, which recreates the three grids, while edits inside a grid write to
 * it directly and call UpdateSQL. Grid row numbers are therefore indexes into the design's lists.
 */
#include "documents/designer/QueryBuilderFormUnit.h"

#include "documents/designer/QueryDesignerEntry.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxFormPosition.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"

#include "ui_QueryBuilderForm.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

namespace {

// These enumerators serve as column numbers in the three grids, so their order must match the
// columns laid out in the form.
enum TJoinSpalte { kJoinObjekt, kJoinArt, kJoinSpalte, kJoinMit };
enum TFeldSpalte { kFeldSpalte, kFeldAusgabe, kFeldAlias, kFeldSortierung, kFeldAggregat };
enum TBedingungSpalte { kBedSpalte, kBedVergleich, kBedWert };

QTableWidgetItem* FixedItem(const QString& text)
{
  // Without the editable flag the cell can be selected but not typed into; it shows what the
  // design dictates.
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

QComboBox* Combo(const QStringList& texts, int current)
{
  // Created without a parent because setCellWidget hands it to the grid. The index is set before
  // any caller connects a handler, so filling the combo does not write back to the design. An
  // index of -1 leaves nothing chosen.
  auto* combo = new QComboBox;
  combo->addItems(texts);
  combo->setCurrentIndex(current);
  return combo;
}

QString ColumnKey(const QString& object, const QString& column)
{
  // Object and column travel as one string in a combo's item data, and the change handlers split
  // it at the tab again: "tblFilm\tFilmID" gives "tblFilm" and "FilmID".
  return object + QLatin1Char('\t') + column;
}

} // namespace

TQueryBuilderForm::TQueryBuilderForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::QueryBuilderForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("QueryBuilderForm"));
  fUi->Splitter->setStretchFactor(1, 3);
  for (QTableWidget* grid : {fUi->JoinGrid, fUi->FeldGrid, fUi->BedingungGrid}) {
    // The last column takes the remaining width, which is why no width is set below for kJoinMit,
    // kFeldAggregat and kBedWert.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
  }
  fUi->JoinGrid->setColumnWidth(kJoinObjekt, 150);
  fUi->JoinGrid->setColumnWidth(kJoinArt, 230);
  fUi->JoinGrid->setColumnWidth(kJoinSpalte, 150);
  fUi->FeldGrid->setColumnWidth(kFeldSpalte, 240);
  fUi->FeldGrid->setColumnWidth(kFeldAusgabe, 70);
  fUi->FeldGrid->setColumnWidth(kFeldAlias, 160);
  fUi->FeldGrid->setColumnWidth(kFeldSortierung, 120);
  fUi->BedingungGrid->setColumnWidth(kBedSpalte, 260);
  fUi->BedingungGrid->setColumnWidth(kBedVergleich, 120);

  connect(fUi->ObjektBaum, &QTreeWidget::itemDoubleClicked, this, [this] { TreeActivated(); });
  connect(fUi->ObjektHinzufuegenButton, &QPushButton::clicked, this, [this] {
    // Works for a column entry too: tree items on both levels carry their object's name under
    // Qt::UserRole.
    if (QTreeWidgetItem* item = fUi->ObjektBaum->currentItem())
      ObjektHinzufuegen(item->data(0, Qt::UserRole).toString());
  });
  connect(fUi->SpalteHinzufuegenButton, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* item = fUi->ObjektBaum->currentItem();
    // Only column entries have a parent; an object entry has no column name to add, so the user
    // gets a hint instead.
    if (item && item->parent())
      SpalteHinzufuegen(item->data(0, Qt::UserRole).toString(), item->data(0, Qt::UserRole + 1).toString());
    else
      noxFormServices().ShowMessage(QueryBuilderTr("Bitte wählen Sie im Baum eine Spalte."));
  });
  connect(fUi->ObjektEntfernenButton, &QPushButton::clicked, this,
          [this] { ObjektEntfernen(fUi->JoinGrid->currentRow()); });
  connect(fUi->SpalteEntfernenButton, &QPushButton::clicked, this,
          [this] { SpalteEntfernen(fUi->FeldGrid->currentRow()); });
  connect(fUi->BedingungHinzufuegenButton, &QPushButton::clicked, this, [this] { BedingungHinzufuegen(); });
  connect(fUi->BedingungEntfernenButton, &QPushButton::clicked, this,
          [this] { BedingungEntfernen(fUi->BedingungGrid->currentRow()); });
  connect(fUi->FeldGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // While Rebuild places items, the flag keeps them from being taken for user input. The row
    // check covers a grid that has more rows than the design has fields.
    if (fRebuilding || item->row() >= fDesign.Fields.size())
      return;
    TQueryField& field = fDesign.Fields[item->row()];
    if (item->column() == kFeldAusgabe)
      field.Output = item->checkState() == Qt::Checked;
    else if (item->column() == kFeldAlias)
      field.Alias = item->text();
    // Only the text is renewed here. A Rebuild would throw away the very cell being edited.
    UpdateSQL();
  });
  connect(fUi->BedingungGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Column and comparison of a condition are combos with handlers of their own, so only the
    // value cell is of interest.
    if (fRebuilding || item->row() >= fDesign.Conditions.size() || item->column() != kBedWert)
      return;
    fDesign.Conditions[item->row()].Value = item->text();
    UpdateSQL();
  });
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, [this] { reject(); });
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TQueryBuilderForm::~TQueryBuilderForm() = default;

bool TQueryBuilderForm::Prepare(const QString& sql)
{
  TnoxWaitCursor wait;
  // Everything after this depends on the loaded metadata: the tree lists it, and FromSQL resolves
  // the statement's names against it.
  if (!RunStep([this] { fMeta.Load(); }))
    return false;
  FillTree();
  fSQL = sql;
  fDesign = TQueryDesign();
  fTextmodus = false;
  // An empty statement starts an empty design rather than text mode; Rebuild then shows the hint
  // to choose an object.
  if (!sql.trimmed().isEmpty()) {
    if (std::optional<TQueryDesign> design = TQueryDesign::FromSQL(fMeta, sql))
      fDesign = *design;
    else
      fTextmodus = true;
  }
  // Text mode hides the whole design area and makes the memo editable; in design mode the memo
  // only mirrors what the grids produce, so typing there is blocked.
  fUi->Splitter->setVisible(!fTextmodus);
  fUi->SQLMemo->setReadOnly(!fTextmodus);
  if (fTextmodus) {
    fUi->SQLMemo->setMaximumHeight(QWIDGETSIZE_MAX);
    fUi->SQLMemo->setPlainText(sql);
    fUi->HinweisLabel->setText(
        QueryBuilderTr("Diese Abfrage wurde nicht mit dem Query Designer erstellt. Sie wird hier als "
                       "SQL-Text gezeigt und kann nur als solcher bearbeitet werden."));
  } else {
    Rebuild();
  }
  return true;
}

void TQueryBuilderForm::FillTree()
{
  fUi->ObjektBaum->clear();
  for (const TQueryBuilderObject& object : fMeta.Objects()) {
    auto* top = new QTreeWidgetItem(fUi->ObjektBaum, QStringList{object.Caption});
    // Qt::UserRole holds the real object name and, on column entries, Qt::UserRole + 1 the column
    // name. The handlers read these, not the visible caption.
    top->setData(0, Qt::UserRole, object.Name);
    top->setToolTip(0, object.Name);
    for (const TQueryBuilderColumn& column : object.Columns) {
      auto* child = new QTreeWidgetItem(top, QStringList{column.Name});
      child->setData(0, Qt::UserRole, object.Name);
      child->setData(0, Qt::UserRole + 1, column.Name);
    }
  }
}

void TQueryBuilderForm::TreeActivated()
{
  // Uses the tree's current item instead of the one passed with the signal, so the double click
  // and the add buttons work on the same entry.
  QTreeWidgetItem* item = fUi->ObjektBaum->currentItem();
  if (!item)
    return;
  if (item->parent())
    SpalteHinzufuegen(item->data(0, Qt::UserRole).toString(), item->data(0, Qt::UserRole + 1).toString());
  else
    ObjektHinzufuegen(item->data(0, Qt::UserRole).toString());
}

void TQueryBuilderForm::ObjektHinzufuegen(const QString& nameOrCaption)
{
  QString reason;
  // On failure AddObject leaves the design as it was and fills reason, so the grids need no
  // rebuild.
  if (!fDesign.AddObject(fMeta, nameOrCaption, &reason)) {
    noxFormServices().ShowMessage(reason);
    return;
  }
  Rebuild();
}

void TQueryBuilderForm::SpalteHinzufuegen(const QString& object, const QString& column)
{
  const TQueryBuilderObject* o = fMeta.Find(object);
  bool chosen = false;
  // A column can be added without choosing its object first. The || below calls AddObject only
  // when the object is not yet a source: with only tblTheater chosen, adding a column of tblOrt
  // also adds tblOrt, joined on OrtID.
  for (const TQuerySource& source : fDesign.Sources)
    chosen = chosen || (o && source.Object == o->Name);
  QString reason;
  if ((!chosen && !fDesign.AddObject(fMeta, object, &reason)) || !fDesign.AddField(fMeta, object, column, &reason)) {
    noxFormServices().ShowMessage(reason);
    return;
  }
  Rebuild();
}

void TQueryBuilderForm::ObjektEntfernen(int row)
{
  // currentRow gives -1 when no row is current, so a click without a selection does nothing.
  if (row < 0 || row >= fDesign.Sources.size())
    return;
  fDesign.RemoveObject(fDesign.Sources.at(row).Object);
  Rebuild();
}

void TQueryBuilderForm::SpalteEntfernen(int row)
{
  if (row < 0 || row >= fDesign.Fields.size())
    return;
  fDesign.Fields.removeAt(row);
  Rebuild();
}

void TQueryBuilderForm::BedingungHinzufuegen()
{
  // Without a source there is no column the condition could refer to.
  if (fDesign.Sources.isEmpty()) {
    noxFormServices().ShowMessage(QueryBuilderTr("Bitte wählen Sie zuerst ein Objekt."));
    return;
  }
  TQueryCondition condition;
  // the column of the current row of the column grid, else the first of the first object
  const int row = fUi->FeldGrid->currentRow();
  if (row >= 0 && row < fDesign.Fields.size()) {
    condition.Object = fDesign.Fields.at(row).Object;
    condition.Column = fDesign.Fields.at(row).Column;
  } else if (const TQueryBuilderObject* o = fMeta.Find(fDesign.Sources.first().Object); o && !o->Columns.isEmpty()) {
    // A condition starts with a usable column, so that its combo has something selected. If the
    // object offers no columns, both names stay empty.
    condition.Object = o->Name;
    condition.Column = o->Columns.first().Name;
  }
  fDesign.Conditions.append(condition);
  Rebuild();
}

void TQueryBuilderForm::BedingungEntfernen(int row)
{
  if (row < 0 || row >= fDesign.Conditions.size())
    return;
  fDesign.Conditions.removeAt(row);
  Rebuild();
}

void TQueryBuilderForm::Rebuild()
{
  // Stays set until all three grids are filled, so that the itemChanged handlers ignore the items
  // placed here.
  fRebuilding = true;
  // the columns of the chosen objects, as the join and condition combos offer them
  QStringList texts;
  // Runs parallel to texts: entry k of both describes the same column, once for display and once
  // as its key.
  QStringList keys;
  QList<int> firstOf; // index in texts where each source's columns begin
  for (const TQuerySource& source : fDesign.Sources) {
    firstOf << texts.size();
    // The result is not checked for null: sources enter the design only through AddObject and
    // FromSQL, and both store a name they found in this metadata.
    const TQueryBuilderObject* o = fMeta.Find(source.Object);
    for (const TQueryBuilderColumn& column : o->Columns) {
      texts << o->Caption + QLatin1Char('.') + column.Name;
      keys << ColumnKey(o->Name, column.Name);
    }
  }
  // One closing entry past the last source. Sources with 3 and 5 columns give 0, 3, 8, so source 1
  // may join with the first 3 texts and a source 2 would get all 8.
  firstOf << texts.size();

  QTableWidget* joins = fUi->JoinGrid;
  // Going through zero rows discards the old items and combos. Each handler captures its row i,
  // which stays right only because any added or removed entry leads to a Rebuild that makes new
  // handlers.
  joins->setRowCount(0);
  joins->setRowCount(static_cast<int>(fDesign.Sources.size()));
  for (int i = 0; i < fDesign.Sources.size(); ++i) {
    const TQuerySource& source = fDesign.Sources.at(i);
    const TQueryBuilderObject* o = fMeta.Find(source.Object);
    QTableWidgetItem* name = FixedItem(o->Caption);
    name->setToolTip(o->Name);
    joins->setItem(i, kJoinObjekt, name);
    // The first source stands in FROM and has no join, so its row gets no combos.
    if (i == 0) {
      joins->setItem(i, kJoinArt, FixedItem(QueryBuilderTr("(Ausgangsobjekt)")));
      continue;
    }
    // The combo index is the enum value, here and for sort and aggregate below, so each text list
    // must keep the order of its enum's values.
    QComboBox* art = Combo(JoinArtTexte(), static_cast<int>(source.JoinArt));
    connect(art, &QComboBox::currentIndexChanged, this, [this, i](int index) {
      fDesign.Sources[i].JoinArt = static_cast<TQueryJoinArt>(index);
      UpdateSQL();
    });
    joins->setCellWidget(i, kJoinArt, art);
    QStringList own;
    for (const TQueryBuilderColumn& column : o->Columns)
      own << column.Name;
    // indexOf gives -1 for a join not yet set, which leaves the combo blank and shows the user
    // that a choice is missing.
    QComboBox* spalte = Combo(own, static_cast<int>(own.indexOf(source.JoinColumn)));
    connect(spalte, &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
      fDesign.Sources[i].JoinColumn = text;
      UpdateSQL();
    });
    joins->setCellWidget(i, kJoinSpalte, spalte);
    // only objects chosen before this one
    const QStringList before = texts.mid(0, firstOf.at(i));
    const QStringList beforeKeys = keys.mid(0, firstOf.at(i));
    auto* mit = new QComboBox;
    for (int k = 0; k < before.size(); ++k)
      mit->addItem(before.at(k), beforeKeys.at(k));
    // Also -1, and thus blank, when the stored partner is not among the earlier sources.
    mit->setCurrentIndex(static_cast<int>(beforeKeys.indexOf(ColumnKey(source.OtherObject, source.OtherColumn))));
    connect(mit, &QComboBox::currentIndexChanged, this, [this, i, mit](int) {
      // The data is "object\tcolumn"; value() yields an empty string rather than failing when a
      // part is missing.
      const QStringList parts = mit->currentData().toString().split(QLatin1Char('\t'));
      fDesign.Sources[i].OtherObject = parts.value(0);
      fDesign.Sources[i].OtherColumn = parts.value(1);
      UpdateSQL();
    });
    joins->setCellWidget(i, kJoinMit, mit);
  }

  QTableWidget* felder = fUi->FeldGrid;
  felder->setRowCount(0);
  felder->setRowCount(static_cast<int>(fDesign.Fields.size()));
  for (int i = 0; i < fDesign.Fields.size(); ++i) {
    const TQueryField& field = fDesign.Fields.at(i);
    felder->setItem(i, kFeldSpalte, FixedItem(fMeta.Find(field.Object)->Caption + QLatin1Char('.') + field.Column));
    auto* ausgabe = new QTableWidgetItem;
    ausgabe->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    ausgabe->setCheckState(field.Output ? Qt::Checked : Qt::Unchecked);
    felder->setItem(i, kFeldAusgabe, ausgabe);
    felder->setItem(i, kFeldAlias, new QTableWidgetItem(field.Alias));
    QComboBox* sort = Combo(SortierungTexte(), static_cast<int>(field.Sortierung));
    // Connected only after the starting index is set. The handler must not call Rebuild, which
    // would remove the combo that is just sending the signal.
    connect(sort, &QComboBox::currentIndexChanged, this, [this, i](int index) {
      fDesign.Fields[i].Sortierung = static_cast<TQuerySortierung>(index);
      UpdateSQL();
    });
    felder->setCellWidget(i, kFeldSortierung, sort);
    QComboBox* aggregat = Combo(AggregatTexte(), static_cast<int>(field.Aggregat));
    connect(aggregat, &QComboBox::currentIndexChanged, this, [this, i](int index) {
      fDesign.Fields[i].Aggregat = static_cast<TQueryAggregat>(index);
      UpdateSQL();
    });
    felder->setCellWidget(i, kFeldAggregat, aggregat);
  }

  QTableWidget* bedingungen = fUi->BedingungGrid;
  bedingungen->setRowCount(0);
  bedingungen->setRowCount(static_cast<int>(fDesign.Conditions.size()));
  for (int i = 0; i < fDesign.Conditions.size(); ++i) {
    const TQueryCondition& condition = fDesign.Conditions.at(i);
    // A condition may use any column of any chosen source, so this combo offers the full list,
    // unlike the join combo.
    auto* spalte = new QComboBox;
    for (int k = 0; k < texts.size(); ++k)
      spalte->addItem(texts.at(k), keys.at(k));
    spalte->setCurrentIndex(static_cast<int>(keys.indexOf(ColumnKey(condition.Object, condition.Column))));
    connect(spalte, &QComboBox::currentIndexChanged, this, [this, i, spalte](int) {
      const QStringList parts = spalte->currentData().toString().split(QLatin1Char('\t'));
      fDesign.Conditions[i].Object = parts.value(0);
      fDesign.Conditions[i].Column = parts.value(1);
      UpdateSQL();
    });
    bedingungen->setCellWidget(i, kBedSpalte, spalte);
    QComboBox* vergleich = Combo(QueryOperatoren(), static_cast<int>(QueryOperatoren().indexOf(condition.Operator)));
    connect(vergleich, &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
      fDesign.Conditions[i].Operator = text;
      UpdateSQL();
    });
    bedingungen->setCellWidget(i, kBedVergleich, vergleich);
    bedingungen->setItem(i, kBedWert, new QTableWidgetItem(condition.Value));
  }
  fRebuilding = false;
  // The grids are complete and the flag is down again; the statement is generated once for the
  // whole rebuild.
  UpdateSQL();
}

void TQueryBuilderForm::UpdateSQL()
{
  // In text mode the memo belongs to the user; generating from the empty design would overwrite
  // the text.
  if (fTextmodus)
    return;
  try {
    fUi->SQLMemo->setPlainText(fDesign.SQL(fMeta));
    fUi->HinweisLabel->clear();
  } catch (const ENoxError& error) {
    // An unfinished design is normal while the user works, so the reason appears in the hint label
    // instead of a dialog, and the memo is emptied so that no outdated statement remains.
    fUi->SQLMemo->clear();
    fUi->HinweisLabel->setText(error.Message());
  }
}

void TQueryBuilderForm::OKButtonClick()
{
  if (fTextmodus) {
    fSQL = fUi->SQLMemo->toPlainText();
    accept();
    return;
  }
  // The statement is generated anew, this time through RunStep, since UpdateSQL hides an error in
  // the label. If the step fails, the window stays open and fSQL keeps its former value.
  if (RunStep([this] { fSQL = fDesign.SQL(fMeta); }))
    accept();
}

void TQueryBuilderForm::showEvent(QShowEvent* event)
{
  // Restoring the geometry on the first show only keeps a later show from moving the window back.
  if (!fPlaced) {
    fPlaced = true;
    RestoreFormGeometry(*this, ScriptName());
  }
  TnoxBasisForm::showEvent(event);
}

void TQueryBuilderForm::done(int result)
{
  StoreFormGeometry(*this, ScriptName());
  TnoxBasisForm::done(result);
}

bool QueryDesignerAusfuehren(QWidget* parent, QString& sql)
{
  TQueryBuilderForm form(parent);
  // The short circuit skips exec when Prepare fails. The caller's sql is changed only after OK, so
  // cancelling or a failure leaves it as it was.
  if (!form.Prepare(sql) || form.exec() != QDialog::Accepted)
    return false;
  sql = form.SQL();
  return true;
}
