/*
 * Supplies the generic display form with what is special about towns: the statements for list and
 * details, the row texts, the filter dialog and the record actions. A chosen town reaches
 * DetailChanged, which fills the labels and informs the info panels. New, edit and delete first
 * change the database, then call SyncOrte, and only then is the list read again, because the
 * unfiltered list comes from the town cache and would otherwise show the old state.
 */
#include "masterdata/OrtFormUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/display/noxMainToolBarBinding.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/OrtDatenUnit.h"
#include "masterdata/OrtFilterFormUnit.h"
#include "shell/PostItListUnit.h"

#include "ui_OrtForm.h"

#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <algorithm>

// Both branches of the CASE come out under the name Bundesland, so the list needs one column only.
// A town with VerleihlandID 1 shows its Bundesland, one with VerleihlandID 5 its Verleihland.
const QString TOrtForm::ListVirtualSQL =
    QStringLiteral(" SELECT OrtID ID, Ort, CASE WHEN VerleihlandID IN(0,1) THEN Bundesland ELSE Verleihland END "
                   "Bundesland FROM VirtualOrt ");
// Must yield the same columns as ListVirtualSQL, since FillListItem reads the rows of both by the
// names ID, Ort and Bundesland.
const QString TOrtForm::ListDBSQL =
    QStringLiteral(" SELECT OrtID ID, Ort, CASE WHEN VerleihlandID IN(0,1) THEN Bundesland ELSE Verleihland END "
                   "Bundesland FROM qryOrt ");

TOrtForm::TOrtForm(QWidget* parent) : TnoxDisplayForm(parent), fUi(std::make_unique<Ui::OrtDetailPanel>())
{
  setObjectName(QStringLiteral("OrtForm"));
  setWindowTitle(QStringLiteral("Stammdaten: Orte"));
  DisplayLabel->setText(QStringLiteral("Orte"));
  resize(sizeHint());
  ListVirtualQuerySQL = ListVirtualSQL;
  // Only the statement on the cache names noxCOLLATION; the database one below sorts without it.
  // ListViewColumnClick keeps to the same split.
  ListVirtualQuerySQLOrderBy = QStringLiteral(" ORDER BY Ort COLLATE noxCOLLATION");
  ListDBQuerySQL = ListDBSQL;
  ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY Ort ");
  DetailSQL = QStringLiteral("SELECT * FROM qryOrt WHERE OrtID = :ID");
  KategoriengruppeID = 2;

  BuildList();
  BuildDetail();
  // Has to run before the connects below, because it creates HistoryMenu, which is null until
  // then.
  BuildMenus();
  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { LoeschenActionExecute(); });
  connect(HistoryMenu, &QAction::triggered, this, [this] { HistoryMenuClick(); });
  if (noxGlobals)
    SetVirtualTable(noxGlobals->VTOrt);
  InitFilterMenus(QStringLiteral("Ort.xml"));
  BindMainToolBar();
  InitBasisForm();
}

// Defined here because the header only forward-declares the two classes held by unique_ptr, and
// deleting them needs their full types.
TOrtForm::~TOrtForm() = default;

void TOrtForm::BuildList()
{
  ListModel().SetColumns({QStringLiteral("Ort"), QStringLiteral("Bundesland")});
  ListView->header()->resizeSection(0, 200);
  ListView->header()->setSectionsClickable(true);
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { ListViewColumnClick(column); });
  // the navigation popup stands in for the list's context menu
  disconnect(ListView, &QTreeView::customContextMenuRequested, nullptr, nullptr);
  // Must come after the disconnect, which removes every receiver of this signal and would remove
  // this one too.
  connect(ListView, &QTreeView::customContextMenuRequested, this, [this] { QuadPopupMenuPopup(); });
}

void TOrtForm::BuildDetail()
{
  // The details sit on the white panel below the category frame that the base puts on top.
  fUi->setupUi(AddScrollingDetail());
}

void TOrtForm::BindMainToolBar()
{
  fToolBar = std::make_unique<TnoxMainToolBarBinding>(
      QStringLiteral("OrtToolBar"), QList<QList<QAction*>>{{HistoryPreviousAction, HistoryNextAction},
                                                           {FilterAuswahlAction, AuswahlAufhebenAction},
                                                           {NeuaufnahmeAction, BearbeitenAction, LoeschenAction}});
  fToolBar->ShowHistoryArrows(HistoryPreviousAction, HistoryNextAction);
}

void TOrtForm::BuildMenus()
{
  // Copying towns and the special actions do not exist here.
  for (TnoxAction* action : {KlonenAction, Sonder1Action, Sonder2Action, Sonder3Action})
    action->setVisible(false);
  // The button is looked up by object name and may be absent, hence the test.
  if (auto* klonen = StammdatenGroupBox->findChild<QPushButton*>(QStringLiteral("KlonenButton")))
    klonen->setVisible(false);
  KategorienGroupBox->setVisible(true);
  // The menus are recognised by their visible titles. HistoryMenu is created in the Stammdaten
  // branch and used after the loop, so a menu with that title has to exist.
  for (QMenu* menu : MainMenu->findChildren<QMenu*>()) {
    if (menu->title() == QStringLiteral("Sondervorgänge"))
      menu->menuAction()->setVisible(false);
    if (menu->title() == QStringLiteral("Stammdaten")) {
      menu->addSeparator();
      HistoryMenu = menu->addAction(QStringLiteral("History"));
      HistoryMenu->setObjectName(QStringLiteral("HistoryMenu"));
    }
  }
  // Without a session nobody counts as administrator. HistoryMenuClick repeats this test, as it is
  // public and can be called without the menu.
  const bool zrAdmin = noxGlobals && noxGlobals->UserIsZRAdmin();
  HistoryMenu->setVisible(zrAdmin);
  ScriptButton()->setVisible(zrAdmin);
}

// Caption fills column 0 and the first sub-item column 1, in the order BuildList gives the
// headings.
void TOrtForm::FillListItem(TnoxListItem& item, const QSqlQuery& query)
{
  // the list statement is built elsewhere (from the database or the session's copy): read by name
  item.Data = query.value(QStringLiteral("ID")).toInt();
  item.Caption = query.value(QStringLiteral("Ort")).toString();
  item.SubItems << query.value(QStringLiteral("Bundesland")).toString();
}

TFilterForm* TOrtForm::CreateFilterForm()
{
  return new TOrtFilterForm(this);
}

// Works without a list of fields: a label names its column in DataField and gets that column's
// value. With an empty record the labels are cleared, so nothing of the previous town remains.
void TOrtForm::DetailChanged()
{
  const QSqlRecord& row = DetailRecord();
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    label->SetFieldValue(row.isEmpty() ? QVariant() : row.value(label->DataField()));
  // The info panels are told only of a real town; with no active one, or no panel list open, they
  // are left alone.
  if (ActiveItem > 0)
    if (TPostItList* panels = TPostItList::Current())
      panels->SetOrtID(ActiveItem);
}

// Returns the text of the first label whose DataField matches, ignoring case. An empty result can
// mean an empty label or no such label.
QString TOrtForm::DetailText(const QString& field) const
{
  for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
    if (label->DataField().compare(field, Qt::CaseInsensitive) == 0)
      return label->text();
  return QString();
}

// The first argument joins the object name and the action, for example "OrtForm.Bearbeiten".
// Without a cache table there is nothing to refresh.
void TOrtForm::SyncOrte(const QString& aktion)
{
  if (VirtualTable())
    VirtualTable()->Sync(objectName() + QLatin1Char('.') + aktion, true);
}

// The editor gets id by reference; the value it leaves there is the key that the list and the new
// history entry use. The inner block ends the dialog's life before cache and list are refreshed.
void TOrtForm::NeuaufnahmeActionExecute()
{
  int id = -1;
  {
    TOrtDatenForm editor(this);
    if (!editor.ShowMe(id, bmNeuaufnahme, QString(), -1))
      return;
  }
  SyncOrte(QStringLiteral("Neuaufnahme"));
  // the filter left behind keeps the town that was active, the list now shows the new one
  THistoryFilters& history = FormFilterManager().HistoryFilters();
  // Has to be stored before ShowRecordAlone switches to the new town.
  if (TMenuFilter* current = history.Current())
    current->fId = ActiveItem;
  if (!ShowRecordAlone(QStringLiteral("OrtID"), id))
    return;
  // Created after ShowRecordAlone, so that ListQueryStatement yields the statement of the list now
  // on screen; going back in the history can then restore it.
  history.Add(std::make_unique<TMenuFilter>(QString(), ListQueryStatement(), nullptr, nullptr, id, -1,
                                            FormFilterManager().KeepCRLF()));
  UpdateHistoryActions();
}

void TOrtForm::BearbeitenActionExecute()
{
  int id = ActiveItem;
  // Zero and negative values mean that no town is active.
  if (id <= 0)
    return;
  {
    TOrtDatenForm editor(this);
    if (!editor.ShowMe(id, bmBearbeitung, QString(), -1))
      return;
  }
  SyncOrte(QStringLiteral("Bearbeiten"));
  // the row shows the town's new name and state or country
  RefreshAfterEdit(id);
}

void TOrtForm::LoeschenActionExecute()
{
  // The callback refreshes the cache only after the DELETE went through; a database error leaves
  // it by exception before SyncOrte.
  DeleteActiveRecord(QStringLiteral("Wollen Sie den Ort '%1' wirklich löschen"), 0, [this](int id) {
    ExecSQLCommand(QStringLiteral("DELETE FROM Ort WHERE OrtID = ?"), {id});
    SyncOrte(QStringLiteral("Löschen"));
  });
}

void TOrtForm::ListViewColumnClick(int column)
{
  // SortList takes the database order first and the cache order second, so the two strings must
  // not be swapped.
  if (column == 0)
    SortList(QStringLiteral(" ORDER BY Ort, Bundesland"),
             QStringLiteral(" ORDER BY Ort COLLATE noxCOLLATION, Bundesland COLLATE noxCOLLATION"));
  else
    SortList(QStringLiteral(" ORDER BY Bundesland, Ort"),
             QStringLiteral(" ORDER BY Bundesland COLLATE noxCOLLATION , Ort COLLATE noxCOLLATION"));
}

void TOrtForm::HistoryMenuClick()
{
  if (!noxGlobals || !noxGlobals->UserIsZRAdmin() || ActiveItem <= 0 || !DetailActive())
    return;
  QString history;
  // If reading the history fails, the clipboard keeps its content.
  if (!RunStep([&] {
        FormatChangeHistory(ChangeHistorySQL(QStringLiteral("ort"), QStringLiteral("OrtID"), ActiveItem), history);
      }))
    return;
  QGuiApplication::clipboard()->setText(QString(27, QLatin1Char('-')) + QStringLiteral("\r\nTabelle Ort:\r\n\r\n")
                                        + history);
  noxFormServices().ShowMessage(QStringLiteral("Daten wurden in die Zwischenablage kopiert"));
}

void TOrtForm::QuadPopupMenuPopup()
{
  ShowNavigationPopup(QStringLiteral("OrtPopupMenu"), {{QStringLiteral("Filter-Auswahl"), FilterAuswahlAction},
                                                       {QStringLiteral("Neuaufnahme"), NeuaufnahmeAction},
                                                       {QStringLiteral("Bearbeiten"), BearbeitenAction},
                                                       {QStringLiteral("Löschen"), LoeschenAction}});
}

// Catches right clicks outside the list, which has its own connection to the same popup. Accepting
// the event keeps it from going on to the parent widget.
void TOrtForm::contextMenuEvent(QContextMenuEvent* event)
{
  QuadPopupMenuPopup();
  event->accept();
}
