/*
 * Shows folders and definitions in one list and lets the user walk the tree and run, edit, clone,
 * move or delete what is in it. Opening a folder sets FActiveFolderID, rebuilds the list condition
 * and reads the list again; FillListItem notes the kind of each row. The kind of the selected row
 * then decides in DisplayActionListUpdate which actions are on. Actions on a definition go through
 * MitDefinition, which takes the id from the open detail record. Moving takes two actions,
 * Verschieben and Einfügen, linked by the mark in FActiveCopyID.
 */
#include "documents/designer/GRIMFormUnit.h"

#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/designer/GRIMFormSQL.h"
#include "documents/designer/RADOEditorEntry.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxAskDefaultNo.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/markdown/TnoxMDText.h"
#include "framework/util/noxTypes.h"
#include "shell/VerleihDataUnit.h"
#include "shell/ZRFunctionsUnit.h"

#include "ui_GRIMForm.h"

#include <QtCore/QSet>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>

namespace {

const QString kNichtVerfuegbar = QStringLiteral("Diese Funktion ist noch nicht verfügbar.");

// The picture of a row by its kind: up entry, folder, definition.
class TZeilenSymbol : public QStyledItemDelegate
{
public:
  TZeilenSymbol(const TGRIMForm& form, QObject* parent) : QStyledItemDelegate(parent), fForm(form) {}

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
  {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0)
      return;
    QStyle::StandardPixmap bild;
    // The kind is asked for at paint time, so the pictures follow the list without being stored in
    // the model. A row without a kind keeps the plain style.
    switch (fForm.ZeilenTyp(index.row())) {
    case TGRIMForm::kHoch: bild = QStyle::SP_FileDialogToParent; break;
    case TGRIMForm::kOrdner: bild = QStyle::SP_DirIcon; break;
    case TGRIMForm::kDefinition: bild = QStyle::SP_FileIcon; break;
    default: return;
    }
    const QStyle* style = option->widget ? option->widget->style() : fForm.style();
    // Without this feature flag the style reserves no room for the icon and does not draw it.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = style->standardIcon(bild);
    option->decorationSize = QSize(16, 16);
  }

private:
  // Not owned. The delegate is a child of the form's list view.
  const TGRIMForm& fForm;
};

// The box layout that holds `widget`, searched from `layout` down; nullptr without one.
QBoxLayout* LayoutMit(QLayout* layout, QWidget* widget)
{
  // Reached for layout items that hold a widget or a spacer, since their layout() is null.
  if (!layout)
    return nullptr;
  // indexOf finds direct members only, so nested layouts are searched one by one below.
  if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0)
    return box;
  for (int i = 0; i < layout->count(); ++i)
    if (QBoxLayout* found = LayoutMit(layout->itemAt(i)->layout(), widget))
      return found;
  return nullptr;
}

bool Eingeschraenkt()
{
  // Without a session the user counts as not restricted, and in Administrator() as no
  // administrator either.
  return noxGlobals && noxGlobals->UserIsRestricted();
}

bool Administrator()
{
  return noxGlobals && noxGlobals->UserIsAdmin();
}

} // namespace

TGRIMForm::TGRIMForm(QWidget* parent) : TnoxDisplayForm(parent), fUi(std::make_unique<Ui::GRIMFormPages>())
{
  setObjectName(QStringLiteral("RADOForm"));
  setWindowTitle(QStringLiteral("RADO - Definitions"));
  DisplayLabel->setText(QStringLiteral("RADO"));
  resize(sizeHint());
  // Typ tells the row kinds apart: 0 the up entry, 1 a folder, 2 a definition. The alias ID and
  // the column names are what FillListItem reads.
  ListDBQuerySQL = QStringLiteral("SELECT Typ, GRIMID ID, RADOName, RADOContextName FROM qryRADOList ");
  ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY Typ, RADOContextName,RADOName");
  ListQuerySQLWhere = ListCondition(0, Eingeschraenkt());
  DetailSQL = QStringLiteral("SELECT * FROM qryRADOQuery WHERE RADOQueryID = :ID");

  // The actions come first because the button boxes and menus are filled with them. The last call
  // needs OrdnerGroupBox, which BuildButtons makes.
  BuildActions();
  BuildButtons();
  BuildList();
  BuildPages();
  AddUserProperty(QStringLiteral("folderid"));
  InitBasisForm();
  DisplayActionListUpdate();
}

TGRIMForm::~TGRIMForm() = default;

QString TGRIMForm::ListCondition(int ordner, bool eingeschraenkt)
{
  const QString a = QString::number(ordner);
  // Both %1 take the same folder number. For folder 5 the result is " WHERE (Typ = 0 OR (Typ = 1
  // AND RADOParentFolderID = 5) OR (Typ = 2 AND RADOFolderID = 5))"; for the root, 0, the up entry
  // is excluded instead.
  const QString inhalt =
      QStringLiteral("(Typ = 1 AND RADOParentFolderID = %1) OR (Typ = 2 AND RADOFolderID = %1)").arg(a);
  // the up entry only inside a folder
  QString where = ordner != 0 ? QString(QStringLiteral(" WHERE (Typ = 0 OR ") + inhalt + QLatin1Char(')'))
                              : QString(QStringLiteral(" WHERE (Typ <> 0 AND (") + inhalt + QStringLiteral("))"));
  // Appended with AND, which works only because the part before stands in its own parentheses. A
  // restricted user does not get folder 800000, the folders directly below it, or definitions of a
  // context other than 'Einsatz'.
  if (eingeschraenkt)
    where += QStringLiteral(" AND (Typ = 0 OR (Typ = 1 AND RADOFolderID <> 800000 AND RADOParentFolderID <> 800000)"
                            " OR (Typ = 2 AND RADOContextName = 'Einsatz'))");
  return where;
}

// ---- building ----------------------------------------------------------------------------------

void TGRIMForm::BuildActions()
{
  // The inherited selection action runs the chosen definition; there is no filter dialog here.
  ExportAction = FilterAuswahlAction;
  // ExportAction and FilterAuswahlAction are one object. It gets no connect below, because its run
  // arrives through FilterAuswahlActionExecute.
  ExportAction->setObjectName(QStringLiteral("ExportAction"));
  ExportAction->SetScriptName(QStringLiteral("ExportAction"));
  ExportAction->setText(QStringLiteral("Export"));
  // "Ausw. aufheben" would list every row of every folder
  AuswahlAufhebenAction->setVisible(false);
  AuswahlAufhebenAction->SetPermitted(false);
  for (TnoxAction* action : {Sonder1Action, Sonder2Action, Sonder3Action})
    action->setVisible(false);

  VerschiebenAction = NeueAktion("VerschiebenAction", QStringLiteral("Verschieben"));
  EinfuegenAction = NeueAktion("EinfuegenAction", QStringLiteral("Einfügen"));
  OrdnerNeuAction = NeueAktion("OrdnerNeuAction", QStringLiteral("Neu"));
  OrdnerBearbeitenAction = NeueAktion("OrdnerBearbeitenAction", QStringLiteral("Umbenennen"));
  OrdnerLoeschenAction = NeueAktion("OrdnerLoeschenAction", QStringLiteral("Löschen"));
  FavoritenHinzufuegenAction = new TnoxAction(QStringLiteral("Hinzufügen"), this);
  FavoritenHinzufuegenAction->setObjectName(QStringLiteral("FavoritenHinzufuegenAction"));

  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  // MitDefinition looks up the id when the action is triggered, and drops the call if no
  // definition is selected then.
  connect(BearbeitenAction, &QAction::triggered, this, [this] { MitDefinition(&TGRIMForm::BearbeitenActionExecute); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { MitDefinition(&TGRIMForm::LoeschenActionExecute); });
  connect(KlonenAction, &QAction::triggered, this, [this] { MitDefinition(&TGRIMForm::KlonenActionExecute); });
  connect(VerschiebenAction, &QAction::triggered, this,
          [this] { MitDefinition(&TGRIMForm::VerschiebenActionExecute); });
  connect(EinfuegenAction, &QAction::triggered, this, [this] { EinfuegenActionExecute(); });
  connect(OrdnerNeuAction, &QAction::triggered, this, [this] { OrdnerNeuActionExecute(); });
  connect(OrdnerBearbeitenAction, &QAction::triggered, this, [this] { OrdnerBearbeitenActionExecute(); });
  connect(OrdnerLoeschenAction, &QAction::triggered, this, [this] { OrdnerLoeschenActionExecute(); });
  connect(FavoritenHinzufuegenAction, &QAction::triggered, this,
          [this] { MitDefinition(&TGRIMForm::FavoritenHinzufuegenActionExecute); });

  // The menus are recognised by their visible titles. A title changed elsewhere would no longer
  // match, and the menu would silently keep its entries and visibility.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>()) {
    if (menu->title() == QStringLiteral("Sondervorgänge"))
      menu->menuAction()->setVisible(false);
    if (menu->title() == QStringLiteral("Stammdaten"))
      menu->addActions({KlonenAction, VerschiebenAction, EinfuegenAction});
  }
}

void TGRIMForm::BuildButtons()
{
  SucheGroupBox->setTitle(QStringLiteral("RADO - Selection"));
  if (auto* aufheben = SucheGroupBox->findChild<QPushButton*>(QStringLiteral("AuswahlAufhebenButton")))
    aufheben->setVisible(false);
  // the definitions' group: the record actions and moving
  StammdatenGroupBox->setTitle(QStringLiteral("RADO"));
  // A temporary box, used only to get finished buttons for the two actions. Adding them to the
  // other layout gives them a new parent, so they survive the delete.
  QGroupBox* verschieben = NewButtonBox("VerschiebenGroupBox", QString(), {VerschiebenAction, EinfuegenAction});
  for (QPushButton* button : verschieben->findChildren<QPushButton*>())
    StammdatenGroupBox->layout()->addWidget(button);
  delete verschieben;
  OrdnerGroupBox = NewButtonBox("OrdnerGroupBox", QStringLiteral("Ordner"),
                                {OrdnerNeuAction, OrdnerBearbeitenAction, OrdnerLoeschenAction});
  FavoritenGroupBox = NewButtonBox("FavoritenGroupBox", QStringLiteral("Favoriten"), {FavoritenHinzufuegenAction});
  if (QBoxLayout* reihe = LayoutMit(layout(), StammdatenGroupBox)) {
    // Both boxes go in at the same index, so the one inserted last stands in front. With the
    // record box at 2, Favoriten goes to 3, then Ordner takes 3 and pushes Favoriten to 4.
    const int nach = reihe->indexOf(StammdatenGroupBox) + 1;
    reihe->insertWidget(nach, FavoritenGroupBox);
    reihe->insertWidget(nach, OrdnerGroupBox);
  }
}

void TGRIMForm::BuildList()
{
  ListModel().SetColumns({QStringLiteral("Name"), QStringLiteral("Bereich")});
  ListView->header()->resizeSection(0, 240);
  // The view does not take ownership of a delegate; the parent argument makes sure it is deleted
  // with the list.
  ListView->setItemDelegate(new TZeilenSymbol(*this, ListView));
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // a double click or Enter opens a folder or goes up
  connect(ListView, &QTreeView::activated, this, [this](const QModelIndex& index) { ZeileOeffnen(index.row()); });
  ListView->installEventFilter(this);
  // the navigation popup stands in for the list's context menu
  disconnect(ListView, &QTreeView::customContextMenuRequested, nullptr, nullptr);
  // The disconnect before this line cuts every receiver of the signal, so this connect has to come
  // after it. Otherwise the inherited menu would open as well, or this one not at all.
  connect(ListView, &QTreeView::customContextMenuRequested, this, [this] { NavigationPopupZeigen(); });
  FolderLabel = new QLabel(this);
  FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
  QFont fett = FolderLabel->font();
  fett.setBold(true);
  FolderLabel->setFont(fett);
  // Inserting at the list's own index puts the folder path directly above the list.
  if (QBoxLayout* liste = LayoutMit(layout(), ListView))
    liste->insertWidget(liste->indexOf(ListView), FolderLabel);
}

void TGRIMForm::BuildPages()
{
  // A carrier for the generated widgets. Their two contents move to the detail page and the
  // description page, and the empty carrier is deleted at the end.
  auto* seiten = new QWidget(this);
  fUi->setupUi(seiten);
  QWidget* detail = AddScrollingDetail();
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  detailLayout->addWidget(fUi->DetailInhalt);
  BeschreibungPage = new QWidget;
  BeschreibungPage->setObjectName(QStringLiteral("BeschreibungPage"));
  auto* beschreibungLayout = new QVBoxLayout(BeschreibungPage);
  beschreibungLayout->setContentsMargins(0, 0, 0, 0);
  beschreibungLayout->addWidget(fUi->BeschreibungInhalt);
  PageControl1->addTab(BeschreibungPage, QStringLiteral("Beschreibung"));
  // Must stay behind both addWidget calls: until they have a new parent, the contents would be
  // deleted with the carrier.
  delete seiten;
  fUi->BeispielWarnungLabel->setVisible(false);
  // inside the example tree the description comes to the front until the user asks for the details
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    // Counts only a change to the details while the pages are on screen. From then on
    // BeispielordnerAnzeigen leaves the chosen page alone.
    if (fImBeispielordner && PageControl1->widget(index) == DetailPage && PageControl1->isVisible())
      fUserHasSwitchedToEdit = true;
  });
}

// ---- rows --------------------------------------------------------------------------------------

void TGRIMForm::RefreshList()
{
  // Emptied before the base reads, because FillListItem appends one kind per row. Old entries
  // would shift the kinds against the rows.
  fZeilenTypen.clear();
  TnoxDisplayForm::RefreshList();
}

void TGRIMForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  item.Data = query.value(QStringLiteral("ID")).toInt();
  item.Caption = query.value(QStringLiteral("RADOName")).toString();
  item.SubItems << query.value(QStringLiteral("RADOContextName")).toString();
  // the statement orders the up entry first, as the list shows it
  fZeilenTypen.append(static_cast<TZeile>(query.value(QStringLiteral("Typ")).toInt()));
}

TGRIMForm::TZeile TGRIMForm::ZeilenTyp(int row) const
{
  // Any row outside the list, -1 included, gives kKeine, so callers need no range check of their
  // own.
  return row >= 0 && row < fZeilenTypen.size() ? fZeilenTypen.at(row) : kKeine;
}

TGRIMForm::TZeile TGRIMForm::AuswahlTyp() const
{
  const QModelIndex current = ListView->selectionModel()->currentIndex();
  // The current index alone is not enough: clearSelection leaves it in place, and actions would
  // still apply to a row no longer marked.
  if (!current.isValid() || !ListView->selectionModel()->isRowSelected(current.row()))
    return kKeine;
  return ZeilenTyp(current.row());
}

int TGRIMForm::ZeileVon(TZeile typ, int id) const
{
  // Kind and id are compared together, since folders and definitions come from different tables
  // and can carry the same number.
  for (int row = 0; row < ListModel().rowCount(); ++row)
    if (ZeilenTyp(row) == typ && ListModel().ID(row) == id)
      return row;
  return -1;
}

void TGRIMForm::ZeileWaehlen(TZeile typ, int id)
{
  const int row = ZeileVon(typ, id);
  // The row may be gone after a reread; then nothing stays selected.
  if (row < 0) {
    ListView->clearSelection();
    return;
  }
  const QModelIndex index = ListModel().index(row, 0);
  ListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ListView->scrollTo(index);
}

TFilterForm* TGRIMForm::CreateFilterForm()
{
  // This list has no filter dialog; its selection action runs a definition instead.
  return nullptr;
}

void TGRIMForm::FilterAuswahlActionExecute()
{
  MitDefinition(&TGRIMForm::ExportActionExecute);
}

int TGRIMForm::DefinitionID() const
{
  // Gives 0 unless a definition row is selected and its record is open. MitDefinition takes 0 as
  // nothing to do.
  if (AuswahlTyp() != kDefinition || !DetailActive() || DetailRecord().isEmpty())
    return 0;
  return DetailRecord().value(QStringLiteral("RADOQueryID")).toInt();
}

QString TGRIMForm::DefinitionName() const
{
  return DetailRecord().isEmpty() ? QString() : DetailRecord().value(QStringLiteral("RADOQueryName")).toString();
}

void TGRIMForm::DetailChanged()
{
  const TZeile typ = AuswahlTyp();
  // the base reads the detail for any row; only a definition has one
  if (typ != kDefinition && DetailActive())
    CloseDetail();
  const QModelIndex current = ListView->selectionModel()->currentIndex();
  // The number is shown for every selected row, folders included, although only a definition has a
  // detail record.
  fUi->IDEdit->setText(typ == kKeine ? QString() : QString::number(ListModel().ID(current.row())));
  const QSqlRecord& row = DetailRecord();
  // The labels are found by type and filled through their own DataField, so a new label on the
  // page needs no code here. Without a record they receive an empty value and are cleared.
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    label->SetFieldValue(row.isEmpty() ? QVariant() : row.value(label->DataField()));
  fUi->BeschreibungMDText->SetMDText(row.isEmpty() ? QString() : row.value(QStringLiteral("Beschreibung")).toString());
  RADOSQLAnzeigen(*fUi->SQLMemo, RADOSQLAnzeigeText(row));
}

// ---- navigation --------------------------------------------------------------------------------

TScriptValue TGRIMForm::GetUserVar(const QString& name)
{
  // The folder being asked about, not the one shown: OrdnerDarfOeffnen sets it before the script
  // runs.
  if (name == QLatin1String("folderid"))
    return TScriptValue(fOeffnenderOrdner);
  return TnoxDisplayForm::GetUserVar(name);
}

bool TGRIMForm::OrdnerDarfOeffnen(int ordner)
{
  // Has to be set before onFolderOpen, which can read it as "folderid". The folder opens when the
  // script agrees, when the user is an administrator, or when the folder's Benutzer is the
  // database user, compared without case.
  fOeffnenderOrdner = ordner;
  if (ExecuteScriptRoutine(QStringLiteral("onFolderOpen")) || Administrator())
    return true;
  return ExecSQLInt(QStringLiteral("SELECT CASE WHEN lower(current_user) = lower(Benutzer) THEN 1 ELSE 0 END AS Result "
                                   "FROM qryGRIMlist WHERE Typ = 1 AND GRIMID = ?"),
                    {ordner})
         == 1;
}

void TGRIMForm::ZeileOeffnen(int row)
{
  // A definition or an invalid row opens nothing; only the display for the example tree is brought
  // up to date at the end.
  const TZeile typ = ZeilenTyp(row);
  if (typ == kHoch) {
    // 0 is the root. Going up does not ask OrdnerDarfOeffnen, and a failed read leaves the current
    // folder on screen.
    int oben = 0;
    if (!RunStep([&] {
          oben = ExecSQLInt(QStringLiteral("SELECT RADOParentFolderID Result FROM RADOFolder WHERE RADOFolderID = ?"),
                            {FActiveFolderID});
        }))
      return;
    OrdnerAnzeigen(oben);
  } else if (typ == kOrdner) {
    const int ordner = ListModel().ID(row);
    bool darf = false;
    if (!RunStep([&] { darf = OrdnerDarfOeffnen(ordner); }))
      return;
    // a refused folder leaves everything as it was; the script gives any message
    if (darf)
      OrdnerAnzeigen(ordner);
  }
  BeispielordnerAnzeigen();
}

void TGRIMForm::OrdnerAnzeigen(int ordner)
{
  // Set first, because OrdnerpfadLesen climbs from this folder. The path in turn has to be read
  // before DisplayActionListUpdate, which depends on fImBeispielordner.
  FActiveFolderID = ordner;
  ListQuerySQLWhere = ListCondition(ordner, Eingeschraenkt());
  RunStep([this] { OrdnerpfadLesen(); });
  ActiveItem = -1;
  TryRefreshList();
  // The selection and the old detail belong to the folder just left. DetailChanged follows
  // CloseDetail so that the labels, description and statement are emptied too.
  ListView->clearSelection();
  CloseDetail();
  DetailChanged();
  DisplayActionListUpdate();
  FolderLabel->setText(fFolderPath);
  ListView->setFocus();
}

void TGRIMForm::OrdnerpfadLesen()
{
  // Reset before the climb: at the root the loop does not run, and these values are the result.
  fFolderPath.clear();
  fFirstLevelFolderID = 0;
  fParentFolderID = 0;
  fImBeispielordner = false;
  // climbs to the root; a folder met twice (a damaged tree) ends the climb
  QSet<int> besucht;
  // Folder 12 "Listen" below folder 5 "Kasse", which hangs at the root: the path is first
  // "Listen", then "Kasse/Listen". fParentFolderID is taken in the first round and becomes 5; the
  // climb ends at 0.
  for (int id = FActiveFolderID; id > 0 && !besucht.contains(id);) {
    besucht.insert(id);
    const QVariantList ordner = ExecSQLRow(
        *noxGlobals, QStringLiteral("SELECT RADOFolderName, RADOParentFolderID FROM RADOFolder WHERE RADOFolderID = ?"),
        {id});
    // A folder that no longer exists ends the climb; the part of the path found so far is kept.
    if (ordner.isEmpty())
      break;
    const QString name = ordner.at(0).toString();
    fFolderPath = fFolderPath.isEmpty() ? name : QString(name + QLatin1Char('/') + fFolderPath);
    if (id == FActiveFolderID)
      fParentFolderID = ordner.at(1).toInt();
    // the example tree may hang below another folder: any folder on the way counts
    if (id == kBeispielOrdner)
      fImBeispielordner = true;
    // Overwritten in each round, so the last folder before the root remains.
    fFirstLevelFolderID = id;
    id = ordner.at(1).toInt();
  }
}

void TGRIMForm::BeispielordnerAnzeigen()
{
  fUi->BeispielWarnungLabel->setVisible(fImBeispielordner);
  // The description is brought forward only until the user has chosen the details inside the
  // example tree.
  if (fImBeispielordner && !fUserHasSwitchedToEdit)
    PageControl1->setCurrentWidget(BeschreibungPage);
  DisplayActionListUpdate();
}

void TGRIMForm::DefinitionZeigen(int id)
{
  // Shared end of creating, editing, cloning and moving. An id the folder does not hold, such as 0
  // when a new definition was not found, leaves no row selected.
  ActiveItem = -1;
  if (!TryRefreshList())
    return;
  ZeileWaehlen(kDefinition, id);
  ListViewClick();
  RefreshDetail();
  SetKategorieZuordnung(id);
  ListView->setFocus();
}

// ---- action states -----------------------------------------------------------------------------

void TGRIMForm::EingeschraenktAnzeigen()
{
  // ExportAction is missing from this list: running a definition is what a restricted user keeps,
  // and the caller sets its state.
  for (TnoxAction* action :
       {AuswahlAufhebenAction, NeuaufnahmeAction, BearbeitenAction, LoeschenAction, KlonenAction, VerschiebenAction,
        EinfuegenAction, OrdnerNeuAction, OrdnerBearbeitenAction, OrdnerLoeschenAction, FavoritenHinzufuegenAction,
        Sonder1Action, Sonder2Action, Sonder3Action, KategorieBearbeitenAction, KategorieWiederholenAction}) {
    action->SetPermitted(false);
    action->SetEnabled(false);
    action->setVisible(false);
  }
  ScriptAction()->SetEnabled(false);
  ScriptAction()->setVisible(false);
  ScriptButton()->setVisible(false);
  // Only the menus directly in the main menu are checked; their submenus vanish along with them.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (menu == FilterMenu || menu->title() == QStringLiteral("Stammdaten")
        || menu->title() == QStringLiteral("Sondervorgänge")) {
      menu->menuAction()->setVisible(false);
      menu->menuAction()->setEnabled(false);
    }
  }
  for (QGroupBox* box : {StammdatenGroupBox, OrdnerGroupBox, FavoritenGroupBox})
    box->setVisible(false);
}

void TGRIMForm::DisplayActionListUpdate()
{
  UpdateHistoryActions();
  if (!OrdnerGroupBox)
    return; // still being built
  const TZeile typ = AuswahlTyp();
  const bool definition = typ == kDefinition;
  // Returns early, so none of the general states below can switch a withdrawn action on again.
  if (Eingeschraenkt()) {
    EingeschraenktAnzeigen();
    ExportAction->SetEnabled(definition);
    return;
  }
  // The kind is tested first, so the id is read only for a selected folder row. System folders can
  // be neither renamed nor deleted.
  const bool benutzerordner = typ == kOrdner && !IstSystemordner(ListModel().ID(ListView->currentIndex().row()));
  NeuaufnahmeAction->SetEnabled(true);
  for (TnoxAction* action : {BearbeitenAction, LoeschenAction, KlonenAction, VerschiebenAction, ExportAction})
    action->SetEnabled(definition);
  OrdnerNeuAction->SetEnabled(true);
  OrdnerBearbeitenAction->SetEnabled(benutzerordner);
  OrdnerLoeschenAction->SetEnabled(benutzerordner);
  // 0 means that nothing is marked for moving. With definition 4711 marked, the action reads
  // "Einfügen ID 4711".
  const bool markiert = FActiveCopyID != 0;
  EinfuegenAction->setText(markiert ? QString(QStringLiteral("Einfügen ID ") + QString::number(FActiveCopyID))
                                    : QStringLiteral("Einfügen"));
  EinfuegenAction->SetEnabled(markiert);
  FavoritenHinzufuegenAction->SetEnabled(definition && !fImBeispielordner);
  // Has to come after the general states, which would otherwise switch these actions on again. New
  // folders stay off here for administrators as well.
  if (fImBeispielordner) {
    // examples are replaced by updates: only administrators change what lies there
    OrdnerNeuAction->SetEnabled(false);
    if (!Administrator())
      for (TnoxAction* action : {NeuaufnahmeAction, BearbeitenAction, LoeschenAction, EinfuegenAction})
        action->SetEnabled(false);
  }
}

// ---- actions -----------------------------------------------------------------------------------

namespace {

// A folder's name is not empty and fits its column; otherwise the user is told why.
bool OrdnernameZulaessig(const QString& name)
{
  // Both callers trim first, so a name of blanks arrives empty and is refused here.
  if (name.isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte geben Sie einen Namen für den Ordner an."));
    return false;
  }
  // A name of exactly 100 characters passes, one of 101 does not.
  if (name.size() > 100) {
    noxFormServices().ShowMessage(QStringLiteral("Der Name eines Ordners darf höchstens 100 Zeichen lang sein."));
    return false;
  }
  return true;
}

} // namespace

void TGRIMForm::MitDefinition(void (TGRIMForm::*ausfuehren)(int))
{
  // The id is read once and handed on, so the action keeps working on this definition even if the
  // selection changes while a dialog is open.
  const int id = DefinitionID();
  if (id > 0)
    (this->*ausfuehren)(id);
}

void TGRIMForm::ExportActionExecute(int id)
{
  TGRIMData& engine = TGRIMData::Instance();
  QString pfad;
  const bool ok = engine.ExecRADO(id, QString(), QString(), QString(), QString(), QString(), pfad, QString(), QString(),
                                  QString(), true, true, QString(), noxReportForm::None, nullptr, true, true);
  // Adds a message only when the engine has kept its own back; otherwise the user would read the
  // same error twice.
  if (!ok && !engine.LastErrorShown() && !engine.LastErrorMessage().isEmpty())
    noxFormServices().ShowMessage(engine.LastErrorMessage());
}

void TGRIMForm::NeuaufnahmeActionExecute()
{
  // the root level is no folder: a definition made there could not be stored
  if (FActiveFolderID == 0) {
    noxFormServices().ShowMessage(QStringLiteral("Definitionen liegen immer in einem Ordner. Bitte öffnen Sie zuerst "
                                                 "den Ordner, in dem die neue Definition angelegt werden soll."));
    return;
  }
  // the editor tells only whether it saved: the new definition is the one the folder did not hold
  QList<int> vorher;
  if (!RunStep([&] {
        vorher = ReadOnlyKeys(
            QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = %1").arg(FActiveFolderID));
      }))
    return;
  if (!RADOQueryBearbeiten(this, 0, FActiveFolderID))
    return;
  int neu = 0;
  RunStep([&] {
    // If the folder held 3 and 7 before and now holds 3, 7 and 9, the result is 9. An empty
    // earlier list excludes nothing, so the first definition of a folder is found too.
    neu = ExecSQLInt(QStringLiteral("SELECT max(RADOQueryID) FROM RADOQuery WHERE RADOFolderID = ? "
                                    "AND NOT (RADOQueryID = ANY(?::integer[]))"),
                     {FActiveFolderID, KeyArray(vorher)});
  });
  // Runs even if the search failed: the definition is already stored, so the list is read again,
  // merely without a selected row.
  DefinitionZeigen(neu);
}

void TGRIMForm::BearbeitenActionExecute(int id)
{
  if (!RADOQueryBearbeiten(this, id, FActiveFolderID))
    return;
  DefinitionZeigen(id);
}

void TGRIMForm::LoeschenActionExecute(int id)
{
  // The list allows several rows to be marked, but `id` names just one definition.
  if (RefuseMultiDelete())
    return;
  if (!AskYesNoDefaultNo(QStringLiteral("Wollen Sie den XML Export '%1' wirklich löschen").arg(DefinitionName()),
                         QStringLiteral("RADO"), false))
    return;
  if (!RunStep([id] { ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOQueryID = ?"), {id}); }))
    return;
  NachLoeschenNeuLesen();
}

void TGRIMForm::KlonenActionExecute(int id)
{
  if (!noxFormServices().AskYesNo(QStringLiteral("Möchten Sie die RADO-Abfrage %1 klonen?").arg(DefinitionName()),
                                  QStringLiteral("Klonen")))
    return;
  // The copy and its own GUID in one transaction: no copy ever shares the GUID of its original.
  int kopie = 0;
  if (!RunStep([&] {
        TTransactionScope transaktion(*noxGlobals);
        // with the columns users do not read, which they could not copy themselves
        kopie = ExecSQLInt(QStringLiteral("SELECT COALESCE(fnRADOQueryKlonen(?), 0)"), {id});
        // COALESCE turns a null from the function into 0, which means that there was nothing to
        // copy. The exception leaves before Commit, so nothing is stored, and RunStep returns
        // false.
        if (kopie <= 0)
          throw ENoxError(QStringLiteral("Die RADO-Abfrage gibt es nicht mehr."));
        ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET RADOGuid = ? WHERE RADOQueryID = ?"),
                       {TVerleihData::CreateGUID().toUpper(), kopie});
        // The passwords follow after the commit; they are kept for this workstation and are not
        // part of the transaction.
        transaktion.Commit();
        // the copy logs in as the original does on this workstation
        DefinitionKennwoerterSetzen(kopie, DefinitionKennwoerter(id));
      }))
    return;
  DefinitionZeigen(kopie);
  noxFormServices().ShowMessage(QStringLiteral("Aktion erfolgreich durchgeführt."));
}

void TGRIMForm::VerschiebenActionExecute(int id)
{
  // The mark holds a single id, so a multiple selection is ignored.
  if (ListView->selectionModel()->selectedRows().size() != 1)
    return;
  // Only remembers the definition and where it came from; the database changes in
  // EinfuegenActionExecute. A new mark replaces the old one.
  FActiveCopyID = id;
  FActiveCopyFolderID = FActiveFolderID;
  DisplayActionListUpdate();
}

void TGRIMForm::EinfuegenActionExecute()
{
  if (FActiveCopyID == 0)
    return;
  // The mark is kept in this case and at the root, so the user can open another folder and try
  // again.
  if (FActiveFolderID == FActiveCopyFolderID) {
    noxFormServices().ShowMessage(
        QStringLiteral("Kopieren in den gleichen Ordner nicht möglich. Öffnen Sie den Ordner in den eingefügt werden "
                       "soll und wählen Sie erneut 'Einfügen'"));
    return;
  }
  if (FActiveFolderID == 0) {
    noxFormServices().ShowMessage(
        QStringLiteral("Definitionen liegen immer in einem Ordner. Öffnen Sie den Ordner in den eingefügt werden "
                       "soll und wählen Sie erneut 'Einfügen'"));
    return;
  }
  int verschoben = 0;
  // RETURNING gives back the id of the moved row. If the definition was deleted meanwhile, no row
  // matches and `verschoben` is 0. A database error returns with the mark still set.
  if (!RunStep([&] {
        verschoben = ExecSQLInt(QStringLiteral("UPDATE RADOQuery SET RADOFolderID = ? WHERE RADOQueryID = ? "
                                               "RETURNING RADOQueryID"),
                                {FActiveFolderID, FActiveCopyID});
      }))
    return;
  // The id is copied because the mark is cleared before the definition is shown; the refreshed
  // actions then no longer offer Einfügen.
  const int id = FActiveCopyID;
  FActiveCopyID = 0;
  if (verschoben == 0) {
    noxFormServices().ShowMessage(QStringLiteral("Die zum Verschieben markierte Definition gibt es nicht mehr."));
    DisplayActionListUpdate();
    return;
  }
  DefinitionZeigen(id);
}

void TGRIMForm::OrdnerNeuActionExecute()
{
  const QString antwort =
      noxFormServices().AskText(QStringLiteral("Bitte Namen des Ordners angeben:"),
                                QStringLiteral("Neuen Ordner anlegen"), QStringLiteral("Neuer Ordner"));
  // An empty answer ends without a word, as a cancelled dialog does. Blanks alone get past this
  // line and are refused with a message by OrdnernameZulaessig.
  if (antwort.isEmpty())
    return;
  const QString name = antwort.trimmed();
  if (!OrdnernameZulaessig(name))
    return;
  int neu = 0;
  if (!RunStep([&] {
        // FActiveFolderID may be 0 here: unlike a definition, a folder can lie directly at the
        // root.
        neu = ExecSQLInt(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID,RADOFolderName) VALUES(?,?) "
                                        "RETURNING RADOFolderID"),
                         {FActiveFolderID, name});
      }))
    return;
  ActiveItem = -1;
  TryRefreshList();
  ZeileWaehlen(kOrdner, neu);
  CloseDetail();
  DetailChanged();
  ListView->setFocus();
}

void TGRIMForm::OrdnerBearbeitenActionExecute()
{
  const int row = ListView->selectionModel()->currentIndex().row();
  // `row` can be -1 without a current row. The kind is tested first, so the id is read only for a
  // selected folder.
  if (AuswahlTyp() != kOrdner || IstSystemordner(ListModel().ID(row)))
    return;
  const int id = ListModel().ID(row);
  const QString bisher = ListModel().Text(row, 0);
  const QString antwort = noxFormServices().AskText(QStringLiteral("Bitte neuen Namen des Ordners angeben"),
                                                    QStringLiteral("Ordner umbenennen"), bisher);
  const QString name = antwort.trimmed();
  // Compared after trimming, so added blanks around the old name count as no change and cause no
  // statement.
  if (antwort.isEmpty() || name == bisher)
    return;
  if (!OrdnernameZulaessig(name))
    return;
  if (!RunStep([&] {
        ExecSQLCommand(QStringLiteral("UPDATE RADOFolder SET RADOFolderName = ? WHERE RADOFolderID = ?"), {name, id});
      }))
    return;
  // The row is replaced in place instead of reading the list again, so selection and scroll
  // position stay. Id and second column are carried over; the new name is sorted in at the next
  // read.
  TnoxListItem item;
  item.Data = id;
  item.Caption = name;
  item.SubItems << ListModel().Text(row, 1);
  ListModel().SetItem(row, item);
}

void TGRIMForm::OrdnerLoeschenActionExecute()
{
  const int row = ListView->selectionModel()->currentIndex().row();
  if (AuswahlTyp() != kOrdner || IstSystemordner(ListModel().ID(row)))
    return;
  const int id = ListModel().ID(row);
  // Used twice: before the question, to spare the user a pointless one, and again inside the
  // transaction, because the answer may have taken a while.
  const QString unterordner = QStringLiteral("SELECT count(*) FROM RADOFolder WHERE RADOParentFolderID = ?");
  const QString hatUnterordner =
      QStringLiteral("Der Ordner enthält noch Unterordner und wird nicht gelöscht. Bitte löschen Sie zuerst die "
                     "Unterordner.");
  int anzahl = 0;
  if (!RunStep([&] { anzahl = ExecSQLInt(unterordner, {id}); }))
    return;
  if (anzahl > 0) {
    noxFormServices().ShowMessage(hatUnterordner);
    return;
  }
  if (!AskYesNoDefaultNo(QStringLiteral("Wollen Sie wirklich diesen Ordner mit allen Exportdefinitionen löschen"),
                         QStringLiteral("Ordner löschen"), false))
    return;
  // The definitions and the folder together or not at all; a subfolder made meanwhile keeps it.
  bool geloescht = false;
  if (!RunStep([&] {
        TTransactionScope transaktion(*noxGlobals);
        // Locks the folder's row until the transaction ends, so that nobody else changes or
        // deletes it between the second count and the deletes.
        ExecSQLInt(QStringLiteral("SELECT RADOFolderID FROM RADOFolder WHERE RADOFolderID = ? FOR UPDATE"), {id});
        // Leaves the step without Commit and without an error: RunStep still returns true, and
        // only `geloescht` tells that the folder was kept.
        if (ExecSQLInt(unterordner, {id}) > 0)
          return;
        // The definitions go before their folder, so none is left pointing to a folder that is
        // gone.
        ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = ?"), {id});
        ExecSQLCommand(QStringLiteral("DELETE FROM RADOFolder WHERE RADOFolderID = ?"), {id});
        transaktion.Commit();
        geloescht = true;
      }))
    return;
  if (!geloescht) {
    noxFormServices().ShowMessage(hatUnterordner);
    return;
  }
  NachLoeschenNeuLesen();
}

void TGRIMForm::FavoritenHinzufuegenActionExecute(int id)
{
  const auto& fenster = GRIMFavoritenFenster();
  // Two cases end in the same message: the program has set no function, or the function gives no
  // window.
  TGRIMFavoritenForm* favoriten = fenster ? fenster() : nullptr;
  if (!favoriten) {
    noxFormServices().ShowMessage(kNichtVerfuegbar);
    return;
  }
  RunStep([&] { favoriten->Add(id); });
}

// ---- window ------------------------------------------------------------------------------------

void TGRIMForm::showEvent(QShowEvent* event)
{
  TnoxDisplayForm::showEvent(event);
  if (!fErsteAnzeige)
    return;
  // Cleared before the scripts run, so a further show event raised by them does not start the
  // first-time work again.
  fErsteAnzeige = false;
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  // Follows the scripts and comes before DisplayActionListUpdate, which sets the action states for
  // the selected row.
  if (Administrator())
    SetAdminActionPermissions();
  PageControl1->setCurrentWidget(DetailPage);
  FolderLabel->clear();
  fUi->BeispielWarnungLabel->setVisible(false);
  DisplayActionListUpdate();
}

bool TGRIMForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == ListView && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The key is consumed even without a current row. Passed on, it would make the view emit
      // `activated` as well, and one key press would open two levels.
      if (ListView->currentIndex().isValid())
        ZeileOeffnen(ListView->currentIndex().row());
      return true;
    }
  }
  return TnoxDisplayForm::eventFilter(watched, event);
}

void TGRIMForm::contextMenuEvent(QContextMenuEvent* event)
{
  // A right click outside the list gets the same popup as one inside it.
  NavigationPopupZeigen();
  event->accept();
}

void TGRIMForm::NavigationPopupZeigen()
{
  // The entries use the same action objects as buttons and menus, with captions of their own:
  // "Filter-Auswahl" is the action called "Export" elsewhere.
  ShowNavigationPopup(QStringLiteral("RADOPopupMenu"), {{QStringLiteral("Filter-Auswahl"), ExportAction},
                                                        {QStringLiteral("Neuaufnahme"), NeuaufnahmeAction},
                                                        {QStringLiteral("Bearbeiten"), BearbeitenAction},
                                                        {QStringLiteral("Klonen"), KlonenAction},
                                                        {QStringLiteral("Verschieben"), VerschiebenAction},
                                                        {QStringLiteral("Einfügen"), EinfuegenAction},
                                                        {QStringLiteral("Löschen"), LoeschenAction}});
}

// After definitions left the database: a mark on one of them goes with it, and the list is read again.
void TGRIMForm::NachLoeschenNeuLesen()
{
  // The database is asked instead of comparing ids, since deleting a folder removes definitions
  // whose ids are not known here. If the query fails, the mark stays, and Einfügen reports a
  // missing definition itself.
  if (FActiveCopyID != 0)
    RunStep([this] {
      if (ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOQueryID = ?"), {FActiveCopyID}) == 0)
        FActiveCopyID = 0;
    });
  NeuLesenOhneAuswahl();
}

// After a row left the list: read it again with no current row and its detail closed.
void TGRIMForm::NeuLesenOhneAuswahl()
{
  // Reset before the read, so the base does not return to the deleted row.
  ActiveItem = -1;
  TryRefreshList();
  CloseDetail();
  DetailChanged();
  DisplayActionListUpdate();
}
