/*
 * Builds the common window of the list and detail displays and gives derived windows the routines
 * to fill it. The constructor creates the actions first, then the menus and button boxes that
 * share them. FillListControl reads rows through RunListQuery, stores each row's id in its item
 * and restores the earlier selection; OpenDetailQuery takes that id and OpenDetail keeps the one
 * record it reads. The category frame and dialog come from noxDisplayServices and may be missing.
 * The last category assignment is remembered, so that it can be repeated on another record.
 */
#include "framework/display/noxDisplayBasisForm.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

void SetBaseColor(QWidget* widget, const QColor& color)
{
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, color);
  widget->setPalette(palette);
}

} // namespace

// Returns null and leaves ActiveKategorieDisplayFrame as it was when there is no host or no frame
// service. Each successful call makes a new frame, and the latest is the one RefreshKategorieFrame
// reaches.
QWidget* TnoxDisplayBasisForm::InstallKategorieFrame(QWidget* host)
{
  const auto& makeFrame = noxDisplayServices().KategorieFrame;
  if (!host || !makeFrame)
    return nullptr;
  QWidget* frame = makeFrame(host);
  frame->setObjectName(QStringLiteral("KategorieBasisDisplayFrame"));
  auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
  // Only a host without a layout gets one; the stretch below keeps the frame at the top. In a host
  // with another kind of layout the frame becomes a child but is not placed.
  if (!layout && !host->layout()) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
  }
  if (layout)
    layout->insertWidget(0, frame);
  ActiveKategorieDisplayFrame = frame;
  return frame;
}

TnoxDisplayBasisForm::TnoxDisplayBasisForm(QWidget* parent) : TnoxBasisForm(parent)
{
  // CustomizeWindowHint switches off the default title bar buttons, so only the title and the
  // minimize button remain, with no close or maximize button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  FilterAuswahlAction =
      NewAction("FilterAuswahlAction", QStringLiteral("Filter-Auswahl"), Qt::SHIFT | Qt::Key_F2, "FilterAction");
  AuswahlAufhebenAction = NewAction("AuswahlAufhebenAction", QStringLiteral("Ausw. aufheben"),
                                    Qt::CTRL | Qt::SHIFT | Qt::Key_F2, "AuswahlAufhebenAction");
  NeuaufnahmeAction = NewAction("NeuaufnahmeAction", QStringLiteral("Neuaufnahme"), Qt::Key_F3, "NeuaufnahmeAction");
  BearbeitenAction = NewAction("BearbeitenAction", QStringLiteral("Bearbeiten"), Qt::Key_F4, "BearbeitenAction");
  LoeschenAction = NewAction("LoeschenAction", QStringLiteral("Löschen"), Qt::Key_F5, "LoeschenAction");
  KlonenAction = NewAction("KlonenAction", QStringLiteral("Kopieren"), Qt::Key_F6, "KlonenAction");
  Sonder1Action = NewAction("Sonder1Action", QStringLiteral("Sonder1"), {}, "Sonder1Action");
  Sonder2Action = NewAction("Sonder2Action", QStringLiteral("Sonder2"), {}, "Sonder2Action");
  Sonder3Action = NewAction("Sonder3Action", QStringLiteral("Sonder3"), {}, "Sonder3Action");
  // These three pass no script name, so NewAction leaves them out of scripting.
  KategorieBearbeitenAction = NewAction("KategorieBearbeitenAction", QStringLiteral("Bearbeiten"), {}, nullptr);
  KategorieWiederholenAction = NewAction("KategorieWiederholenAction", QStringLiteral("Wiederholen"), {}, nullptr);
  PoestlisAction = NewAction("PoestlisAction", QStringLiteral("Pöstlis an/aus"), Qt::CTRL | Qt::Key_A, nullptr);
  // Nothing can be repeated until the category dialog has returned a result. The button made
  // further down takes this state over from the action.
  KategorieWiederholenAction->SetEnabled(false);
  connect(KategorieBearbeitenAction, &QAction::triggered, this, [this] { KategorieBearbeitenActionExecute(); });
  connect(KategorieWiederholenAction, &QAction::triggered, this, [this] { KategorieWiederholenActionExecute(); });

  auto* layout = new QVBoxLayout(this);
  BuildMenus();
  layout->setMenuBar(MainMenu);
  DisplayLabel = new QLabel(this);
  DisplayLabel->setObjectName(QStringLiteral("DisplayLabel"));
  layout->addWidget(DisplayLabel);
  auto* buttons = new QHBoxLayout;
  SucheGroupBox = NewButtonBox("SucheGroupBox", QStringLiteral("Suche"), {FilterAuswahlAction, AuswahlAufhebenAction});
  StammdatenGroupBox = NewButtonBox("StammdatenGroupBox", QStringLiteral("Stammdaten"),
                                    {NeuaufnahmeAction, BearbeitenAction, LoeschenAction, KlonenAction});
  SondervorgaengeGroupBox = NewButtonBox("SondervorgaengeGroupBox", QStringLiteral("Sondervorgänge"),
                                         {Sonder1Action, Sonder2Action, Sonder3Action});
  KategorienGroupBox = NewButtonBox("KategorienGroupBox", QStringLiteral("Kategorien"),
                                    {KategorieBearbeitenAction, KategorieWiederholenAction});
  // The second button belongs to the second action in the list above; changing that order would
  // put the tooltip of the remembered assignment on the wrong button.
  KategorieWiederholenButton = KategorienGroupBox->findChildren<QPushButton*>().value(1);
  // Hiding a box hides its buttons only: the special actions still stand in the main menu and the
  // popup menu.
  SondervorgaengeGroupBox->setVisible(false);
  KategorienGroupBox->setVisible(false);
  for (QGroupBox* box : {SucheGroupBox, StammdatenGroupBox, SondervorgaengeGroupBox, KategorienGroupBox})
    buttons->addWidget(box);
  buttons->addStretch();
  buttons->addWidget(ScriptButton(), 0, Qt::AlignBottom);
  layout->addLayout(buttons);
  // Stays empty here; its stretch of 1 gives it the height that the label and the buttons leave
  // over.
  fClientLayout = new QVBoxLayout;
  layout->addLayout(fClientLayout, 1);
}

TnoxDisplayBasisForm::~TnoxDisplayBasisForm() = default;

TnoxAction* TnoxDisplayBasisForm::NewAction(const char* name, const QString& caption, const QKeySequence& shortcut,
                                            const char* scriptName)
{
  auto* action = new TnoxAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  // The shortcut works only while the focus is in this window or its children, so several open
  // windows can use the same keys. For that the action must also be added to the window, as done
  // below.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  if (scriptName) {
    action->SetScriptName(QString::fromLatin1(scriptName));
    action->SetScriptable(true);
  }
  addAction(action);
  return action;
}

QGroupBox* TnoxDisplayBasisForm::NewButtonBox(const char* name, const QString& caption,
                                              const QList<TnoxAction*>& actions)
{
  auto* box = new QGroupBox(caption, this);
  box->setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(box);
  for (TnoxAction* action : actions) {
    auto* button = new QPushButton(action->text(), box);
    // Cuts the six letters of "Action" from the name: FilterAuswahlAction gives
    // FilterAuswahlButton. Action names must keep that ending.
    button->setObjectName(action->objectName().chopped(6) + QStringLiteral("Button"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // A QPushButton does not follow a QAction by itself, so text and enabled state are copied on
    // each change. Changed is not emitted for the state the action already has, hence the
    // setEnabled after the connect.
    connect(action, &QAction::changed, button, [button, action] {
      button->setEnabled(action->isEnabled());
      button->setText(action->text());
    });
    button->setEnabled(action->isEnabled());
    layout->addWidget(button);
  }
  return box;
}

// Uses the action members, so it must run after all of them are created. Menus and buttons share
// the same action objects: disabling one acts on both.
void TnoxDisplayBasisForm::BuildMenus()
{
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  QMenu* suche = MainMenu->addMenu(QStringLiteral("Suche"));
  suche->addActions({FilterAuswahlAction, AuswahlAufhebenAction});
  MainMenu->addMenu(QStringLiteral("Stammdaten"))->addActions({NeuaufnahmeAction, BearbeitenAction, LoeschenAction});
  MainMenu->addMenu(QStringLiteral("Sondervorgänge"))->addActions({Sonder1Action, Sonder2Action, Sonder3Action});

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  ModuleMenu = PopupMenu->addMenu(QStringLiteral("Module"));
  ModuleMenu->setObjectName(QStringLiteral("ModuleMenu"));
  // The module actions are read once, while the window is being built.
  for (QAction* action : noxMainWindowServices().ActionList())
    ModuleMenu->addAction(action);
  PopupMenu->addActions({FilterAuswahlAction, AuswahlAufhebenAction});
  PopupMenu->addSeparator();
  PopupMenu->addActions({NeuaufnahmeAction, BearbeitenAction, LoeschenAction});
  PopupMenu->addSeparator();
  PopupMenu->addActions({Sonder1Action, Sonder2Action, Sonder3Action});
  PopupMenu->addSeparator();
  PopupMenu->addAction(PoestlisAction);
}

// Runs at every show, so the window goes back to its stored position each time; a negative
// coordinate becomes 0. The frame is installed here and not in the constructor, because a derived
// window creates its panel only after the base constructor has ended.
void TnoxDisplayBasisForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  move(std::max(0, FFormLeft), std::max(0, FFormTop));
  // the list windows keep the category frame on the white panel of their detail page
  if (!ActiveKategorieDisplayFrame)
    InstallKategorieFrame(findChild<QWidget*>(QStringLiteral("Panel")));
}

// The object name is passed on at this moment, so the window must have it before the table is set.
// With null, RunListQuery falls back to the session.
void TnoxDisplayBasisForm::SetVirtualTable(TnoxVirtualTable* table)
{
  fVirtualTable = table;
  if (!table)
    return;
  table->Sync(objectName(), false);
}

QSqlQuery TnoxDisplayBasisForm::RunListQuery(const QString& sql, bool virtualQuery) const
{
  // All three conditions must hold; a virtual query without a table or container runs on the
  // server session instead.
  if (virtualQuery && fVirtualTable && fVirtualTable->Container())
    return fVirtualTable->Container()->RunVirtual(sql);
  return noxGlobals->Run(sql);
}

// Expects the columns ID and Bezeichnung and does not clear the list. Ids 5, 0, 3, 0 end up as 0,
// 0, 5, 3; a null ID reads as 0 and leads too.
void TnoxDisplayBasisForm::AddListRows(QListWidget* list, QSqlQuery& query)
{
  int top = 0;
  while (query.next()) {
    const int id = query.value(QStringLiteral("ID")).toInt();
    auto* item = new QListWidgetItem(query.value(QStringLiteral("Bezeichnung")).toString());
    item->setData(Qt::UserRole, id);
    // rows with id 0 ("none" entries) lead, in the order read
    if (id == 0)
      list->insertItem(top++, item);
    else
      list->addItem(item);
  }
}

void TnoxDisplayBasisForm::FillListControl(QListWidget* listBox, const QString& sql, bool highlight)
{
  if (!listBox)
    return;
  // Must be read before clear, which drops the items and their ids.
  const int remembered = GetSelectedID(listBox);
  SetBaseColor(listBox, highlight ? TnoxControlLook::FilteredBackground() : QColor(Qt::white));
  listBox->clear();
  const bool filled = RunStep([&] {
    QSqlQuery query = RunListQuery(sql, fListBoxQueryVirtual);
    AddListRows(listBox, query);
  });
  // After a failed query the list keeps whatever rows were added so far, with no selection
  // restored and no click sent.
  if (!filled)
    return;
  // An empty result sends no click, so a click handler is not told that the list became empty.
  if (listBox->count() == 0)
    return;
  if (remembered < 0) {
    listBox->setCurrentRow(0);
    listBox->item(0)->setSelected(true);
  } else {
    SelectListBoxItem(listBox, remembered);
  }
  // a derived window marks the boxes whose click it handles; the others end with no entry selected
  if (listBox->property("noxHasClickHandler").toBool()) {
    // The click is simulated so that the window's handler loads what belongs to the restored
    // entry, just as after a real click.
    Q_EMIT listBox->itemClicked(listBox->currentItem());
  } else {
    listBox->clearSelection();
    listBox->setCurrentRow(-1);
  }
}

void TnoxDisplayBasisForm::SelectPage(QTabWidget* pageControl, QWidget* tabSheet)
{
  pageControl->setCurrentWidget(tabSheet);
  // Qt emits currentChanged itself only when the page really changes. This one also reaches the
  // handlers when the page was already current; after a real change they run twice and must bear
  // that.
  Q_EMIT pageControl->currentChanged(pageControl->currentIndex());
}

int TnoxDisplayBasisForm::GetSelectedID(const QListWidget* listBox)
{
  if (!listBox || listBox->count() == 0)
    return -1;
  // In single selection the current item can differ from the selected one, so the selection
  // decides; in the other modes the current item does. Without an entry the result is -1, which is
  // distinct from the valid id 0.
  const QListWidgetItem* item = listBox->selectionMode() == QAbstractItemView::SingleSelection
                                    ? (listBox->selectedItems().isEmpty() ? nullptr : listBox->selectedItems().first())
                                    : listBox->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : -1;
}

// The first entry with the id wins. An unknown id ends with no selection and no current row.
void TnoxDisplayBasisForm::SelectListBoxItem(QListWidget* listBox, int id)
{
  listBox->clearSelection();
  for (int i = 0; i < listBox->count(); ++i) {
    if (listBox->item(i)->data(Qt::UserRole).toInt() == id) {
      listBox->setCurrentRow(i);
      listBox->item(i)->setSelected(true);
      return;
    }
  }
  listBox->setCurrentRow(-1);
}

void TnoxDisplayBasisForm::OpenDetailQuery(const QListWidget* listBox)
{
  const int id = GetSelectedID(listBox);
  // Without a selection the detail already open stays as it is; id 0 is opened like any other.
  if (id >= 0)
    OpenDetail(id);
}

void TnoxDisplayBasisForm::OpenDetail(int id)
{
  // Closing first means that a failing read leaves no record of the previous selection behind.
  CloseDetail();
  if (DetailSQL.isEmpty())
    return;
  QString sql = DetailSQL;
  // The replacement is plain text and one value is bound, so DetailSQL must name :ID exactly once,
  // in any case, and hold no longer parameter name that begins with it.
  sql.replace(QStringLiteral(":ID"), QStringLiteral("?"), Qt::CaseInsensitive);
  std::vector<QSqlRecord> rows = ExecSQLRecords(*noxGlobals, sql, {id});
  fDetailRecord = rows.empty() ? QSqlRecord() : std::move(rows.front());
  // The detail counts as active even when no row was found; the record is then empty.
  fDetailActive = true;
}

void TnoxDisplayBasisForm::CloseDetail()
{
  fDetailActive = false;
  fDetailRecord = QSqlRecord();
}

// Style 1 shows a set flag black on grey, style 2 white on red; a flag not set is grey on white in
// both. Any other style is black on white whatever the flag.
void TnoxDisplayBasisForm::SetFlagLabel(QLabel* label, int style, bool flag)
{
  QColor background(Qt::white);
  QColor text(Qt::black);
  if (style == 1) {
    background = flag ? QColor(224, 224, 224) : QColor(Qt::white);
    text = flag ? QColor(Qt::black) : QColor(192, 192, 192);
  } else if (style == 2) {
    background = flag ? QColor(Qt::red) : QColor(Qt::white);
    text = flag ? QColor(Qt::white) : QColor(192, 192, 192);
  }
  // lists call this for every flag on every move of the selection; most flags stay as they are
  QPalette palette = label->palette();
  // A new label does not fill its background, so the first call always gets past this test and
  // sets the colours.
  if (label->autoFillBackground() && palette.color(QPalette::Window) == background
      && palette.color(QPalette::WindowText) == text)
    return;
  label->setAutoFillBackground(true);
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, text);
  label->setPalette(palette);
}

QString TnoxDisplayBasisForm::GetTextPercent(const QVariant& value)
{
  bool ok = false;
  const double fraction = value.toDouble(&ok);
  // A null of a numeric type converts to 0 without an error, so ok alone would show it as 0
  // percent.
  if (value.isNull() || !ok)
    return QString();
  // Fifteen significant digits hide the binary rounding: 0.07 * 100 is 7.000000000000001 and shows
  // as 7. The decimal mark is that of the default locale.
  return QLocale().toString(fraction * 100, 'g', 15);
}

void TnoxDisplayBasisForm::KategorieBearbeitenActionExecute()
{
  const auto& dialog = noxDisplayServices().KategorieDialog;
  if (!dialog) {
    noxFormServices().ShowMessage(QStringLiteral("Die Kategorienzuordnung ist noch nicht verfügbar."));
    return;
  }
  const std::optional<TKategorieZuordnung> result = dialog(ID, KategoriengruppeID, this);
  // Without a result the earlier assignment stays remembered and repeatable; the frame is
  // refreshed either way.
  if (result) {
    KategorieAenderung = *result;
    if (KategorieWiederholenButton)
      KategorieWiederholenButton->setToolTip(result->HintString);
    KategorieWiederholenAction->SetEnabled(true);
  }
  RefreshKategorieFrame();
}

// Writes the remembered assignment to the record that ID names now. The action is enabled only
// after a dialog result, so KategorieAenderung is filled by then.
void TnoxDisplayBasisForm::KategorieWiederholenActionExecute()
{
  // Both statements or neither: a failing insert must not leave the record without its categories.
  RunStep([&] { KategorieZuordnungSchreiben(KategorieAenderung, ID); });
  RefreshKategorieFrame();
}

void TnoxDisplayBasisForm::RefreshKategorieFrame() const
{
  // The frame is known only as a QWidget, so its Refresh is called by name through the
  // meta-object: it must be a slot or invokable, and renaming it breaks the call without a compile
  // error.
  if (ActiveKategorieDisplayFrame)
    QMetaObject::invokeMethod(ActiveKategorieDisplayFrame, "Refresh");
}

void TnoxDisplayBasisForm::ShowNavigationPopup(const QString& tile, const QList<std::pair<QString, QAction*>>& lines,
                                               noxKonzernFormDisplayMode konzernMode)
{
  // Tile and lines count only at the first call, which builds the popup; later calls renew just
  // the calling form and the display mode. A tile or caption the popup does not know is skipped.
  if (!fNavigationPopup) {
    fNavigationPopup = new TPopupMenuForm(this);
    if (TnoxPopupMenu* menu = fNavigationPopup->Menu(tile))
      for (const auto& [caption, action] : lines)
        if (TnoxPopupMenuItem* item = menu->Item(caption))
          item->SetAction(action);
  }
  fNavigationPopup->SetCallingForm(this);
  fNavigationPopup->SetKonzernDisplayMode(konzernMode);
  fNavigationPopup->show();
}

// Null until ShowNavigationPopup has run for the first time.
TPopupMenuForm* TnoxDisplayBasisForm::NavigationPopup() const
{
  return fNavigationPopup;
}
