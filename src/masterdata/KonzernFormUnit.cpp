/*
 * Runs a window that browses four nested levels of records, plus a fifth page for dunning letters,
 * around one shared fState. A page change sets the level, composes the clauses, refills that
 * level's list and selects its active key. A selection then reads the detail row into fDetail,
 * corrects the parents' keys from it and refreshes breadcrumb, side panels, categories, account,
 * engagements, contacts and actions, in that order. fInPageChange and signal blockers keep a list
 * that is being filled from passing for a user's click. Lists come from the in-memory copies
 * unless a user's filter is set or the copies are not there, while details are read from the
 * database.
 */
#include "masterdata/KonzernFormUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxMainToolBarBinding.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/filter/TListSearchFrame.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/BetreiberDatenUnit.h"
#include "masterdata/BetreiberwechselUnit.h"
#include "masterdata/HausDatenUnit.h"
#include "masterdata/KonzernDatenUnit.h"
#include "masterdata/KonzernFilterUnit.h"
#include "masterdata/KonzernKontaktFrameUnit.h"
#include "masterdata/KonzernwechselUnit.h"
#include "masterdata/StammdatenServices.h"
#include "masterdata/TheaterDatenUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ShellFunctionsUnit.h"

#include "framework/util/noxKunden.h"
#include "ui_KonzernForm.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QShortcut>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// These names are also keys: with "ID" added they are column names, and as prefixes they find the
// labels, contact placeholders and search frames. Changing one breaks those lookups, not just a
// caption.
const char* const kLevelName[] = {"Konzern", "Betreiber", "Theater", "Haus"};
// The order is that of the levels, with level 1 at index 0. Level 4 has no filter store, so
// FilterManager gives null for it.
const char* const kFilterFile[] = {"Konzern.xml", "Betreiber.xml", "Theater.xml"};

QString LevelName(int level)
{
  return QString::fromLatin1(kLevelName[level - 1]);
}

void SetListColor(QListWidget* list, const QColor& color)
{
  // The list's own palette is copied and one role changed, so its text and selection colours stay
  // as they were.
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, color);
  list->setPalette(palette);
}

QString Money(const QVariant& value)
{
  // The German locale is fixed, whatever the system uses: 1234.5 becomes "1.234,50". A null value
  // converts to 0 and becomes "0,00", so a caller that wants an empty text must test for null
  // first.
  return QLocale(QLocale::German).toString(value.toDouble(), 'f', 2);
}

// The address block of an operator or cinema: name, the second line when set, street, town.
QString AdresseText(const QSqlRecord& row, const QString& nameField)
{
  QString text = row.value(nameField).toString() + QLatin1Char('\n');
  const QString zusatz = row.value(QStringLiteral("Anschriftzusatz")).toString();
  if (!zusatz.trimmed().isEmpty())
    text += zusatz + QLatin1Char('\n');
  return text + row.value(QStringLiteral("Strasse")).toString() + QLatin1Char('\n')
         + row.value(QStringLiteral("PLZ")).toString() + QLatin1Char(' ') + row.value(QStringLiteral("Ort")).toString();
}

bool DefaultEditor(int level, int& id, noxBearbeitungsModus modus, const QString& context, int id2, QWidget* parent)
{
  // The dialog is destroyed when this function returns, although it also has a parent widget. A
  // level outside the first three opens the screen editor.
  std::unique_ptr<TnoxDatenBasisForm> editor;
  switch (level) {
  case kfdmKonzern: editor = std::make_unique<TKonzernDatenForm>(parent); break;
  case kfdmBetreiber: editor = std::make_unique<TBetreiberDatenForm>(parent); break;
  case kfdmTheater: editor = std::make_unique<TTheaterDatenForm>(parent); break;
  default: editor = std::make_unique<THausDatenForm>(parent); break;
  }
  return editor->ShowMe(id, modus, context, id2);
}

bool DefaultWechsel(int level, int& id, noxBearbeitungsModus modus, const QString& context, int id2, QWidget* parent)
{
  // Level 3 moves a cinema to another operator; other levels get the dialog that moves an operator
  // to another chain. UpdateActions enables the two actions on levels 3 and 2.
  if (level == kfdmTheater) {
    TBetreiberwechselForm dialog(parent);
    return dialog.ShowMe(id, modus, context, id2);
  }
  TKonzernwechselForm dialog(parent);
  return dialog.ShowMe(id, modus, context, id2);
}

} // namespace

TKonzernForm::TKonzernForm(QWidget* parent)
    : TnoxDisplayBasisForm(parent), ShowEditor(DefaultEditor), ShowWechsel(DefaultWechsel),
      fUi(std::make_unique<Ui::KonzernPages>())
{
  // The order of the steps below matters: BindMainToolBar takes actions that BuildActions creates,
  // and UpdateActions needs the lists and the group boxes. No list is filled here; that happens
  // when SelectLevel leads to PageChanged.
  setObjectName(QStringLiteral("KonzernForm"));
  fCaption = QStringLiteral("Konzerne/Betreiber/Theater/Häuser");
  setWindowTitle(fCaption);
  resize(sizeHint());
  for (int i = 0; i < 3; ++i) {
    fFilterManager.at(std::size_t(i)) = std::make_unique<TFormFilterManager>(this);
    try {
      fFilterManager.at(std::size_t(i))->Load(QString::fromLatin1(kFilterFile[i]));
    } catch (const std::exception&) {
      // a damaged store starts empty; it is written again when the window closes
    }
  }
  BuildPages();
  BuildActions();
  BuildFilterMenu();
  BindMainToolBar();
  // Without noxGlobals the window is still built, but it has no copies to read, and ReloadAllLists
  // and SyncLevel return at once.
  if (noxGlobals)
    SetVirtualTable(noxGlobals->VTKonzern);
  UpdateActions();
}

// Defined here, where ui_KonzernForm.h makes Ui::KonzernPages a complete type, which the
// unique_ptr needs to delete it.
TKonzernForm::~TKonzernForm() = default;

// ---- building ------------------------------------------------------------------------------

void TKonzernForm::BuildPages()
{
  auto* crumbs = new QHBoxLayout;
  crumbs->setSpacing(1);
  fBreadcrumb = new QLabel(this);
  fBreadcrumb->setObjectName(QStringLiteral("BreadcrumbLabel"));
  QFont bold = fBreadcrumb->font();
  bold.setBold(true);
  fBreadcrumb->setFont(bold);
  fBreadcrumbRest = new QLabel(this);
  fBreadcrumbRest->setObjectName(QStringLiteral("BreadcrumbSubLabel"));
  crumbs->addWidget(fBreadcrumb);
  crumbs->addWidget(fBreadcrumbRest);
  crumbs->addStretch(1);
  ClientLayout()->addLayout(crumbs);
  auto* pages = new QWidget(this);
  fUi->setupUi(pages);
  ClientLayout()->addWidget(pages, 1);
  DisplayLabel->setText(QStringLiteral("Konzerne/Betreiber/Theater/Häuser"));

  for (int level = kfdmKonzern; level <= kfdmHaus; ++level) {
    QListWidget* list = ListBox(level);
    // The level is captured by value, so one handler serves the four lists. SelectListEntry calls
    // ListBoxClick itself while the list's signals are blocked, so a choice made by code is
    // handled once.
    connect(list, &QListWidget::itemSelectionChanged, this, [this, level] {
      if (!fInPageChange)
        ListBoxClick(level);
    });
    if (level <= kfdmTheater) {
      auto* search = new TListSearchFrame(list->parentWidget());
      search->setObjectName(LevelName(level) + QStringLiteral("SearchFrame"));
      // The search frame reports a key, not a row. SelectListEntry looks that key up in the list
      // of the level then shown, which is the list beside this frame.
      search->Init(nullptr, list, [this](int id) { SelectListEntry(id); });
      // the search row is as wide as the list below it, so the detail pages start beside the list
      search->setMaximumWidth(list->maximumWidth());
      // The first item of the page's layout must be a box layout in the form file, because the
      // result of the cast is used without a test. Index 0 puts the search row above the list.
      qobject_cast<QBoxLayout*>(list->parentWidget()->layout()->itemAt(0)->layout())->insertWidget(0, search);
      fSearchFrame.at(std::size_t(level - 1)) = search;
    }
  }
  BuildKontaktSeiten();
  // Connected after setupUi has added the pages, because adding the first tab already emits
  // currentChanged, at a time when no level has been set.
  connect(fUi->PageControl, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
  for (QTabWidget* details : {fUi->BetreiberDetailPageControl, fUi->TheaterDetailPageControl})
    connect(details, &QTabWidget::currentChanged, this, [this] {
      FillKonto();
      FillEinsaetze(false);
      FillEinsaetze(true);
    });
  for (bool top : {false, true}) {
    QLineEdit* edit = top ? fUi->TopAnzahlEdit : fUi->LetzteAnzahlEdit;
    connect(edit, &QLineEdit::editingFinished, this, [this, top, edit] {
      // editingFinished comes on Return and again when the field loses focus. The modified flag,
      // cleared by hand below, lets one edit run the change once, and leaving an untouched field
      // runs nothing.
      if (edit->isModified())
        EinsatzAnzahlGeaendert(top);
      edit->setModified(false);
    });
    connect(EinsatzListView(top), &QTreeWidget::itemDoubleClicked, this,
            [this, top] { EinsatzListViewDoubleClick(top); });
  }
  connect(fUi->MahnungListBox, &QListWidget::itemActivated, this, [this] { MahnungOeffnen(); });
  // The year is last year's: in 2031 the text says that letters from before 2030 are deleted,
  // which matches "the current and the previous year". It is computed once, when the window is
  // built.
  fUi->MahnungHinweisLabel->setText(
      QStringLiteral("<b>Achtung!</b><p>Gedruckte Mahnungen bleiben nur für <b>das laufende Jahr und das Vorjahr</b>"
                     " in der Datenbank gespeichert!</p><p>Mahnungen, die vor %1 erstellt wurden werden gelöscht.</p>"
                     "<p>Verwenden Sie regelmäßig die Funktion <b>Export</b> in der Druckmaske, um alle gedruckten "
                     "Mahnungen als PDF Dateien zu archivieren.</p>")
          .arg(QDate::currentDate().year() - 1));
  for (QTreeWidget* view : {fUi->KontoListView, fUi->LetzteEinsaetzeListView, fUi->TopEinsaetzeListView})
    view->header()->setStretchLastSection(true);
  // mail and web links of the detail pages
  for (TnoxDBLabel* label : {fUi->BetreibereMailDBLabel, fUi->TheatereMailDBLabel, fUi->TheaterDispoeMailDBLabel,
                             fUi->TheaterWebSiteDBLabel}) {
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
  }
}

void TKonzernForm::BuildActions()
{
  Sonder1Action->setText(QStringLiteral("Betr.wechsel"));
  Sonder2Action->setText(QStringLiteral("Konz.wechsel"));
  Sonder3Action->setVisible(false);
  if (auto* button = SondervorgaengeGroupBox->findChild<QPushButton*>(QStringLiteral("Sonder3Button")))
    button->setVisible(false);
  // These are second names for the base's own actions, not new ones. Enabling or connecting
  // BetreiberwechselAction therefore acts on Sonder1Action and whatever shows it.
  BetreiberwechselAction = Sonder1Action;
  KonzernwechselAction = Sonder2Action;
  SondervorgaengeGroupBox->setVisible(true);
  KategorienGroupBox->setVisible(true);

  // A shortcut with this context works while the focus is inside the widget the action belongs to,
  // so the lambda must add the action to the window. An empty key sequence, as the history actions
  // pass, leaves the action without a shortcut.
  auto newAction = [this](const char* name, const QString& caption, const QKeySequence& key) {
    auto* action = new TnoxAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
  };
  OhneEinschraenkungAction =
      newAction("OhneEinschraenkungAction", QStringLiteral("Ohne Einschr."), Qt::CTRL | Qt::Key_F2);
  auto* suchen = new QShortcut(Qt::Key_F2, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(suchen, &QShortcut::activated, this, [this] {
    // The level is read when the key is pressed, not when the shortcut is made. Level 4 has no
    // search frame, so F2 does nothing there.
    const int level = fState.DisplayMode();
    if (level >= kfdmKonzern && level <= kfdmTheater)
      fSearchFrame.at(std::size_t(level - 1))->FocusSearch();
  });
  HistoryPreviousAction = newAction("HistoryPreviousAction", QStringLiteral("Zurück"), {});
  HistoryNextAction = newAction("HistoryNextAction", QStringLiteral("Vor"), {});
  auto* suche = SucheGroupBox->layout();
  auto* ohne = new QPushButton(OhneEinschraenkungAction->text(), SucheGroupBox);
  ohne->setObjectName(QStringLiteral("OhneEinschraenkungButton"));
  suche->addWidget(ohne);
  connect(ohne, &QPushButton::clicked, OhneEinschraenkungAction, &QAction::trigger);
  PopupMenu->addAction(OhneEinschraenkungAction);

  // print, account statement, e-delivery
  fDruckenBox = new QGroupBox(QStringLiteral("Drucken"), this);
  fDruckenBox->setObjectName(QStringLiteral("DruckenGroupBox"));
  auto* drucken = new QHBoxLayout(fDruckenBox);
  // The first text of each pair is the object name. The connects below and UpdateActions find the
  // buttons by it, so a name must be changed in all these places together.
  const std::pair<const char*, const char*> druckButtons[] = {{"AuswahlButton", "Auswahl"},
                                                              {"AktuellenButton", "Aktuellen"},
                                                              {"KontoauszugButton", "Kontoauszug"},
                                                              {"EDeliveryButton", "e-Delivery"},
                                                              {"EtikettenButton", "Etiketten"}};
  for (const auto& [name, caption] : druckButtons) {
    auto* button = new QPushButton(QString::fromUtf8(caption), fDruckenBox);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    drucken->addWidget(button);
  }
  connect(fDruckenBox->findChild<QPushButton*>(QStringLiteral("AuswahlButton")), &QPushButton::clicked, this,
          [this] { DruckenAuswahlActionExecute(); });
  connect(fDruckenBox->findChild<QPushButton*>(QStringLiteral("AktuellenButton")), &QPushButton::clicked, this,
          [this] { DruckenAktuellenActionExecute(); });
  connect(fDruckenBox->findChild<QPushButton*>(QStringLiteral("KontoauszugButton")), &QPushButton::clicked, this,
          [this] { KontoauszugActionExecute(); });
  connect(fDruckenBox->findChild<QPushButton*>(QStringLiteral("EDeliveryButton")), &QPushButton::clicked, this,
          [this] { EDeliveryActionExecute(); });
  connect(fDruckenBox->findChild<QPushButton*>(QStringLiteral("EtikettenButton")), &QPushButton::clicked, this,
          [this] { EtikettenActionExecute(); });

  fAlleHaeuserBox = new QGroupBox(QStringLiteral("Alle Häuser:"), this);
  fAlleHaeuserBox->setObjectName(QStringLiteral("AlleHaeuserGroupBox"));
  auto* alle = new QHBoxLayout(fAlleHaeuserBox);
  const std::pair<const char*, const char*> alleButtons[] = {
      {"DigitalButton", "digital"}, {"AnalogButton", "analog"}, {"DigitalAnalogButton", "digital/analog"}};
  // art runs 1, 2, 3 in the order of alleButtons: digital, analog, digital/analog.
  // AlleHaeuserSetzen receives that number, so reordering the captions would change what a button
  // does.
  int art = 1;
  for (const auto& [name, caption] : alleButtons) {
    auto* button = new QPushButton(QString::fromUtf8(caption), fAlleHaeuserBox);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    alle->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, art] { AlleHaeuserSetzen(art); });
    ++art;
  }
  fAlleHaeuserBox->setVisible(false);
  // beside the base's boxes in its button row
  for (QBoxLayout* buttons : findChildren<QBoxLayout*>()) {
    // indexOf gives -1 for a layout that does not hold the base's box, so the search goes on until
    // the right row is found. The row then reads special actions, all screens, print.
    const int index = buttons->indexOf(SondervorgaengeGroupBox);
    if (index >= 0) {
      buttons->insertWidget(index + 1, fAlleHaeuserBox);
      buttons->insertWidget(index + 2, fDruckenBox);
      break;
    }
  }

  // Buttons, context menu, toolbar and shortcuts trigger the same action objects, so one
  // connection per action covers the ways to reach it.
  connect(NeuaufnahmeAction, &QAction::triggered, this, [this] { NeuaufnahmeActionExecute(); });
  connect(BearbeitenAction, &QAction::triggered, this, [this] { BearbeitenActionExecute(); });
  connect(LoeschenAction, &QAction::triggered, this, [this] { LoeschenActionExecute(); });
  connect(KlonenAction, &QAction::triggered, this, [this] { KlonenActionExecute(); });
  connect(BetreiberwechselAction, &QAction::triggered, this, [this] { BetreiberwechselActionExecute(); });
  connect(KonzernwechselAction, &QAction::triggered, this, [this] { KonzernwechselActionExecute(); });
  connect(FilterAuswahlAction, &QAction::triggered, this, [this] { FilterAuswahlActionExecute(); });
  connect(AuswahlAufhebenAction, &QAction::triggered, this, [this] { AuswahlAufhebenActionExecute(); });
  connect(OhneEinschraenkungAction, &QAction::triggered, this, [this] { OhneEinschraenkungActionExecute(); });
  connect(HistoryPreviousAction, &QAction::triggered, this, [this] { HistoryPreviousActionExecute(); });
  connect(HistoryNextAction, &QAction::triggered, this, [this] { HistoryNextActionExecute(); });
}

void TKonzernForm::BuildFilterMenu()
{
  fFilterMenu = MainMenu->addMenu(QStringLiteral("Filterung laden/speichern"));
  fFilterMenu->setObjectName(QStringLiteral("FilterMenu"));
  QMenu* laden = fFilterMenu->addMenu(QStringLiteral("Laden"));
  QMenu* speichern = fFilterMenu->addMenu(QStringLiteral("Speichern"));
  // The tenth slot is on the 0 key: index 9 is captioned "Filter 10" and loads with Ctrl+0, while
  // Ctrl+Shift+0 saves. The handlers receive the index from 0, not the number in the caption.
  static const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                 Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
  for (int i = 0; i < 10; ++i) {
    const QString caption = QStringLiteral("Filter %1").arg(i + 1);
    QAction* load = laden->addAction(caption);
    load->setShortcut(QKeySequence(Qt::CTRL | keys[i]));
    QAction* save = speichern->addAction(caption);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | keys[i]));
    for (QAction* action : {load, save}) {
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      // Adding the action to the window as well as to the menu makes its shortcut work while the
      // focus is on a list or a detail page.
      addAction(action);
    }
    connect(load, &QAction::triggered, this, [this, i] { FilterLaden(i); });
    connect(save, &QAction::triggered, this, [this, i] { FilterSpeichern(i); });
    fLadenMenu.at(std::size_t(i)) = load;
    fSpeichernMenu.at(std::size_t(i)) = save;
  }
}

void TKonzernForm::BindMainToolBar()
{
  fToolBar = std::make_unique<TnoxMainToolBarBinding>(
      QStringLiteral("KonzernToolBar"), QList<QList<QAction*>>{{HistoryPreviousAction, HistoryNextAction},
                                                               {FilterAuswahlAction, AuswahlAufhebenAction},
                                                               {NeuaufnahmeAction, BearbeitenAction, LoeschenAction}});
  fToolBar->ShowHistoryArrows(HistoryPreviousAction, HistoryNextAction);
}

// ---- accessors -----------------------------------------------------------------------------

QListWidget* TKonzernForm::ListBox(int level) const
{
  // The fifth page has no list, so callers that may pass its number must test for null.
  switch (level) {
  case kfdmKonzern: return fUi->KonzernListBox;
  case kfdmBetreiber: return fUi->BetreiberListBox;
  case kfdmTheater: return fUi->TheaterListBox;
  case kfdmHaus: return fUi->HausListBox;
  default: return nullptr;
  }
}

QTabWidget* TKonzernForm::PageControl() const
{
  return fUi->PageControl;
}

QTreeWidget* TKonzernForm::EinsatzListView(bool top) const
{
  return top ? fUi->TopEinsaetzeListView : fUi->LetzteEinsaetzeListView;
}

TFormFilterManager* TKonzernForm::FilterManager(int level) const
{
  // A null result means that the level has no stored filters; UpdateFilterMenus uses it to switch
  // the menus and the history arrows off.
  if (level < kfdmKonzern || level > kfdmTheater)
    return nullptr;
  return fFilterManager.at(std::size_t(level - 1)).get();
}

QString TKonzernForm::BreadcrumbText() const
{
  return fBreadcrumb->text() + fBreadcrumbRest->text();
}

QString TKonzernForm::DetailText(int level, const QString& field) const
{
  // The label is looked up by object name, so field is the middle part of that name and need not
  // equal the column the label shows. An unknown name gives an empty text.
  if (TnoxDBLabel* label = findChild<TnoxDBLabel*>(LevelName(level) + field + QStringLiteral("DBLabel")))
    return label->text();
  return QString();
}

bool TKonzernForm::HasSelectedEntry(int level) const
{
  const QListWidget* list = ListBox(level);
  // The single text entry of an empty list can be selected too, but it carries no key in UserRole.
  // Testing the data keeps it from counting as a record.
  return list && !list->selectedItems().isEmpty() && list->selectedItems().first()->data(Qt::UserRole).isValid();
}

// ---- levels --------------------------------------------------------------------------------

void TKonzernForm::SetParameter(quint8 modus, int konzernID, int betreiberID, int theaterID, int hausID)
{
  // The keys must be in fState before the page is chosen, since PageChanged reads them to compose
  // the list and select the entry. A modus outside 1 to 4 is moved to the nearest level, so the
  // dunning page cannot be opened this way.
  ReloadAllLists();
  fState.SetParameter(konzernID, betreiberID, theaterID, hausID);
  SelectLevel(std::clamp(int(modus), 1, 4));
}

void TKonzernForm::SelectLevel(int level)
{
  // The array is in page order, so level 1 takes index 0. Number 5 is the dunning page; numbers
  // outside 1 to 5 are clamped to the nearest end.
  QWidget* pages[] = {fUi->KonzernTabSheet, fUi->BetreiberTabSheet, fUi->TheaterTabSheet, fUi->HausTabSheet,
                      fUi->MahnungTabSheet};
  SelectPage(fUi->PageControl, pages[std::clamp(level, 1, 5) - 1]);
}

void TKonzernForm::SelectPage(QTabWidget* pageControl, QWidget* tabSheet)
{
  // Qt emits currentChanged when the page really changes. For the page already shown PageChanged
  // is called by hand, as its list would otherwise keep the rows of the old keys or filters.
  if (pageControl->currentWidget() == tabSheet)
    PageChanged(pageControl->currentIndex());
  else
    pageControl->setCurrentWidget(tabSheet);
}

void TKonzernForm::ReloadAllLists()
{
  if (!noxGlobals)
    return;
  // This sync is not forced, so the copies' throttle applies. After a write of its own the window
  // needs SyncLevel with force set.
  for (TnoxVirtualTable* table :
       {noxGlobals->VTKonzern, noxGlobals->VTBetreiber, noxGlobals->VTTheater, noxGlobals->VTHaus})
    if (table)
      table->Sync(QStringLiteral("KonzernForm.ReloadAllListQueries"), false);
}

void TKonzernForm::SyncLevel(int level, const QString& aktion, bool force)
{
  if (!noxGlobals)
    return;
  // The sync starts at the given level and goes down, because the copies below also hold their
  // parents' keys. Level 2 syncs operators, cinemas and screens but leaves the chains alone. The
  // level must be at least 1, as it indexes this array.
  TnoxVirtualTable* tables[] = {noxGlobals->VTKonzern, noxGlobals->VTBetreiber, noxGlobals->VTTheater,
                                noxGlobals->VTHaus};
  // the window's own writes are read back at once, not after the copy's throttle
  for (int l = level; l <= kfdmHaus; ++l)
    if (TnoxVirtualTable* table = tables[l - 1])
      table->Sync(QStringLiteral("KonzernForm.") + aktion, force);
}

void TKonzernForm::ComposeListFilters()
{
  fState.ComposeListFilters();
  // Captions and colours of the four lists are set together, not just those of the shown level,
  // because a new key or filter can change the clause of another page. Tab indexes start at 0,
  // hence level - 1.
  for (int level = kfdmKonzern; level <= kfdmHaus; ++level) {
    fUi->PageControl->setTabText(level - 1, fState.Caption(level));
    SetListColor(ListBox(level), fState.ListColor(level));
  }
}

void TKonzernForm::SetDisplayMode(int level)
{
  fState.SetDisplayMode(level);
  ComposeListFilters();
}

void TKonzernForm::FillLevelList(int level)
{
  QListWidget* list = ListBox(level);
  // A user's filter forces the database. Otherwise the container of VTKonzern decides for
  // whichever level is filled whether the copies can be read. The same flag goes to ListSQL and
  // RunListQuery, because the statements name different tables for the two sources.
  const bool virtualQuery =
      !fState.UsesDatabase(level) && noxGlobals && noxGlobals->VTKonzern && noxGlobals->VTKonzern->Container();
  // Without the blocker, clearing a list with a selected row would reach ListBoxClick and reset
  // the active key that is about to be selected again.
  const QSignalBlocker blocker(list);
  list->clear();
  RunStep([&] {
    QSqlQuery query = RunListQuery(fState.ListSQL(level, virtualQuery), virtualQuery);
    AddListRows(list, query);
  });
  // The text entry has no UserRole data. SelectListEntry, ListBoxClick and HasSelectedEntry
  // recognise it by that and treat it as no record.
  if (list->count() == 0)
    list->addItem(TKonzernFormState::EmptyListText(level));
  // Runs last, so the search frame takes over the finished list, including the text entry of an
  // empty one.
  if (level <= kfdmTheater)
    fSearchFrame.at(std::size_t(level - 1))->TransferListItems();
}

void TKonzernForm::SelectListEntry(int key)
{
  const int level = fState.DisplayMode();
  QListWidget* list = ListBox(level);
  if (!list)
    return;
  // Key -1 asks for the first record. If the first entry has key 12, the call goes on as if 12 had
  // been given. If it is the text entry or has key 0, the selection is cleared and ListBoxClick
  // handles it as none.
  const QVariant first = list->count() > 0 ? list->item(0)->data(Qt::UserRole) : QVariant();
  if (key == -1) {
    if (!first.isValid() || first.toInt() < 1) {
      list->clearSelection();
      ListBoxClick(level);
      return;
    }
    key = first.toInt();
  }
  for (int i = 0; i < list->count(); ++i) {
    const QVariant id = list->item(i)->data(Qt::UserRole);
    if (id.isValid() && id.toInt() == key) {
      // Setting the row and the selection would each be able to signal, and selecting a row that
      // is already selected would signal nothing. Blocking both and calling ListBoxClick directly
      // gives one refresh in either case.
      const QSignalBlocker blocker(list);
      list->setCurrentRow(i);
      list->item(i)->setSelected(true);
      ListBoxClick(level);
      return;
    }
  }
  // The key is not in the list, for instance because a filter leaves it out. The list shows no
  // selection, but ListBoxClick is not called, so the active key in fState and the detail stay as
  // they were.
  const QSignalBlocker blocker(list);
  list->clearSelection();
  list->setCurrentRow(-1);
}

void TKonzernForm::PageChanged(int index)
{
  const int level = index + 1;
  KategorieWiederholenAction->SetEnabled(false);
  // A remembered category change is dropped with the page, because KategoriengruppeID is set anew
  // below for the page now shown.
  KategorieAenderung = TKategorieZuordnung();
  SondervorgaengeGroupBox->setVisible(level != kfdmHaus);
  fAlleHaeuserBox->setVisible(level == kfdmHaus);
  // The dunning page does not touch fState, so DisplayMode keeps the level shown before it.
  // UpdateFilterMenus and UpdateActions below then still work for that level.
  if (level <= kfdmHaus) {
    // The level and its clause must be set before the list is filled, and the list must be full
    // before the active key can be found in it. SelectListEntry stands outside fInPageChange and
    // leads to the one ListBoxClick of a page change.
    SetDisplayMode(level);
    fInPageChange = true;
    FillLevelList(level);
    fInPageChange = false;
    SelectListEntry(fState.Active(level));
    // The category groups of levels 1, 2 and 3 are 3, 4 and 5; level 4 has none and gets 0.
    KategoriengruppeID = level <= kfdmTheater ? level + 2 : 0;
    const bool rz = noxGlobals && noxGlobals->noxKundennummer() == kKundeRheinfilm;
    for (QLabel* label : {fUi->HausFMFlagLabel, fUi->HausTNFlagLabel})
      label->setVisible(rz);
  } else {
    FillMahnungen();
  }
  UpdateFilterMenus();
  UpdateActions();
}

// FollowParents calls this upwards from the shown level. For cinema 9 the row has TheaterID 9 and
// gives its BetreiberID, say 6; the next call asks for operator 6, and if the row also holds
// BetreiberID and KonzernID it answers again without a query.
int TKonzernForm::ParentOf(const QSqlRecord& row, int level, int key) const
{
  // the row just read for the chosen entry carries the keys of all its parents
  const int own = row.indexOf(LevelName(level) + QStringLiteral("ID"));
  const int parent = row.indexOf(LevelName(level - 1) + QStringLiteral("ID"));
  if (own >= 0 && parent >= 0 && !row.isNull(own) && row.value(own).toInt() == key)
    return row.isNull(parent) ? -1 : row.value(parent).toInt();
  // Reached when the row lacks one of the two columns or describes another record. The first entry
  // is a filler: a chain has no parent, and FollowParents does not ask for one.
  static const char* const sql[] = {"", "SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?",
                                    "SELECT BetreiberID FROM Theater WHERE TheaterID = ?",
                                    "SELECT TheaterID FROM Haus WHERE HausID = ?"};
  QSqlQuery query = noxGlobals->Run(QString::fromLatin1(sql[level - 1]), {key});
  return query.next() ? query.value(0).toInt() : -1;
}

void TKonzernForm::ListBoxClick(int level)
{
  QListWidget* list = ListBox(level);
  const QList<QListWidgetItem*> selected = list->selectedItems();
  const QVariant key = selected.isEmpty() ? QVariant() : selected.first()->data(Qt::UserRole);
  // No selection and the text entry of an empty list both become -1, which also resets the levels
  // below. A record's key resets them if it differs from the one before.
  fState.SelectKey(level, key.isValid() ? key.toInt() : -1);
  RunStep([&] {
    // FillDetail must run before FollowParents, because the lambda reads the parents' keys from
    // the row stored here. When a parent has changed, the stored rows above belong to other
    // records and are emptied.
    FillDetail(level);
    // The parents' pages are hidden while this level is shown; each reads its details when it is.
    const QSqlRecord& row = fDetail.at(std::size_t(level));
    if (fState.FollowParents(level, [this, &row](int l, int k) { return ParentOf(row, l, k); }))
      for (int parent = level - 1; parent >= kfdmKonzern; --parent)
        fDetail.at(std::size_t(parent)) = QSqlRecord();
  });
  ShowBreadcrumb();
  if (TPostItList* panels = TPostItList::Current()) {
    if (level == kfdmBetreiber) {
      // On the operator page the panels get the operator through the call that also resyncs. On
      // the other pages operator and cinema are set separately, and -1 is passed on where a level
      // has no active record.
      panels->SetBetreiberIDWithResync(ActiveBetreiber());
    } else {
      panels->SetBetreiberID(ActiveBetreiber());
      panels->SetTheaterID(ActiveTheater());
      // the e-delivery panel shows the cinema's depots
      if (TPostIt* depots = panels->Slot(TPostItSlot::Filmlager)) {
        depots->SetKey(TPostItKey::Modus, 1);
        depots->SetID(ActiveTheater());
      }
    }
  }
  // ID follows the shown level, so it is a chain's key on page 1 and a cinema's on page 3, or -1
  // for none. Together with KategoriengruppeID it tells which record the category frame belongs
  // to.
  ID = fState.Active(level);
  RefreshKategorieFrame();
  FillKonto();
  FillEinsaetze(false);
  FillEinsaetze(true);
  KontaktSeiteSetzen(level, ActiveKonzern(), ActiveBetreiber(), ActiveTheater());
  // Comes last because it reads both the list's selection and the keys, which FollowParents may
  // have changed above.
  UpdateActions();
}

void TKonzernForm::FillDetail(int level)
{
  static const char* const sql[] = {
      " select qryKonzern.* ,qryOffenePostenKonzern.OPGesamt from qryKonzern LEFT JOIN qryOffenePostenKonzern ON "
      "qryKonzern.KonzernID = qryOffenePostenKonzern.KonzernID WHERE qryKonzern.KonzernID = ? ",
      "SELECT *, (select count(Theater.TheaterID) from  Theater where Theater.BetreiberID = qryBetreiber.BetreiberID) "
      "AnzahlTheater FROM qryBetreiber WHERE BetreiberID = ? ",
      "SELECT *, (select count(Haus.HausID) from haus where haus.TheaterID = qryTheater.TheaterID) AnzahlLW, "
      "(SELECT string_agg(Filmlager, ', ' ORDER BY Filmlager) FROM (SELECT DISTINCT Filmlager FROM qryEdelivery "
      "WHERE Modus = 1 AND ExtID = qryTheater.TheaterID) d) eDelivery FROM qryTheater WHERE TheaterID = ? ",
      "SELECT * FROM qryHaus H WHERE H.HausID = ? "};
  // Key 0 is queried like any other key; -1 skips the query. With no key or no matching record the
  // row stays empty, and the loop below then clears each label, so nothing of the previous record
  // remains visible.
  const int key = fState.Active(level);
  QSqlRecord row;
  if (key >= 0) {
    QSqlQuery query = noxGlobals->Run(QString::fromLatin1(sql[level - 1]), {key});
    if (query.next())
      row = query.record();
  }
  // fDetail is indexed by the level itself, unlike fSearchFrame and fKontaktFrame, which use level
  // - 1. The label and column caches below follow the same scheme as fDetail.
  fDetail.at(std::size_t(level)) = row;
  const QString prefix = LevelName(level);
  const QList<TnoxDBLabel*>& labels = DetailLabels(level);
  const QList<int>& columns = LabelColumns(level, row);
  for (qsizetype i = 0; i < labels.size(); ++i) {
    TnoxDBLabel* label = labels.at(i);
    QVariant value;
    // AdresseText is not a column but a block built from several ones, so it is tested before the
    // column index, which would be -1 for it.
    if (!row.isEmpty() && label->DataField() == QStringLiteral("AdresseText"))
      value = AdresseText(row, prefix);
    else if (!row.isEmpty() && columns.at(i) >= 0)
      value = row.value(columns.at(i));
    SetLabel(label, value);
  }
  SetFlags(level, row);
}

// The row's column of each value label, found by name once: a level's statement always gives the
// same columns, and a move through the list fills every label.
const QList<int>& TKonzernForm::LabelColumns(int level, const QSqlRecord& row)
{
  QList<int>& columns = fLabelColumns.at(std::size_t(level));
  // The columns are looked up again when the row has another number of columns. An empty row
  // leaves the cache alone, even if it has not been filled yet; FillDetail tests the row first and
  // so does not read an index from an empty cache.
  if (!row.isEmpty() && (columns.isEmpty() || fLabelColumnCount.at(std::size_t(level)) != row.count())) {
    columns.clear();
    for (TnoxDBLabel* label : DetailLabels(level))
      columns << row.indexOf(label->DataField());
    fLabelColumnCount.at(std::size_t(level)) = row.count();
  }
  return columns;
}

// A value label with its full text as tip (long addresses and notes are cut off in the label).
void TKonzernForm::SetLabel(TnoxDBLabel* label, const QVariant& value)
{
  label->SetFieldValue(value);
  const QString tip = value.toString();
  // An unchanged tip is left alone, because Qt sends the widget an event for each setToolTip and a
  // move through the list passes here for every label.
  if (label->toolTip() != tip)
    label->setToolTip(tip);
}

// The value labels of a level's detail pages, found once: a selection fills them all.
const QList<TnoxDBLabel*>& TKonzernForm::DetailLabels(int level)
{
  QList<TnoxDBLabel*>& labels = fDetailLabels.at(std::size_t(level));
  if (labels.isEmpty()) {
    const QString prefix = LevelName(level);
    // The object name decides which level a label belongs to. Names with "TheaterKontakt" would
    // also match the prefix "Theater" and are left out. Labels created after the first successful
    // search are not in the list, and LabelColumns relies on its order.
    for (TnoxDBLabel* label : findChildren<TnoxDBLabel*>())
      if (label->objectName().startsWith(prefix) && !label->objectName().startsWith(QStringLiteral("TheaterKontakt")))
        labels << label;
  }
  return labels;
}

void TKonzernForm::SetFlags(int level, const QSqlRecord& row)
{
  // An empty row, a missing column and a null field all give false, so the flags go off when no
  // record is chosen.
  auto on = [&row](const char* field) { return !row.isEmpty() && row.value(QString::fromLatin1(field)).toInt() > 0; };
  auto setText = [](TnoxDBLabel* label, const QString& text) { SetLabel(label, text); };
  if (level == kfdmBetreiber) {
    SetFlagLabel(fUi->BetreiberGesperrtFlagLabel, 2, on("Gesperrt"));
    // The flag is first set as off and then recoloured by hand when the field is set, because it
    // is shown in green with white text rather than in one of the colours SetFlagLabel gives.
    SetFlagLabel(fUi->BetreiberEinzugsermaechtigungFlagLabel, 2, false);
    if (on("Einzugsermaechtigung")) {
      QPalette palette = fUi->BetreiberEinzugsermaechtigungFlagLabel->palette();
      palette.setColor(QPalette::Window, Qt::darkGreen);
      palette.setColor(QPalette::WindowText, Qt::white);
      fUi->BetreiberEinzugsermaechtigungFlagLabel->setPalette(palette);
    }
    SetFlagLabel(fUi->BetreiberOhneMwStFlagLabel, 1, on("Organschaft"));
    // The field has three states: 1 shows "Mahnsperre", 2 shows "Mahn. Abr.fehlt", and other
    // values switch the flag off. The text is chosen before the flag, so a label used for state 2
    // gets its usual text back.
    const int mahnsperre = row.isEmpty() ? 0 : row.value(QStringLiteral("Mahnsperre")).toInt();
    fUi->BetreiberMahnsperreFlagLabel->setText(mahnsperre == 2 ? QStringLiteral("Mahn. Abr.fehlt")
                                                               : QStringLiteral("Mahnsperre"));
    SetFlagLabel(fUi->BetreiberMahnsperreFlagLabel, 2, mahnsperre == 1 || mahnsperre == 2);
    QString op;
    if (!row.isEmpty()) {
      // A query of sums without GROUP BY gives one row even if the operator has no statistics, so
      // the null test decides, not next(). One null sum makes the total null and leaves the text
      // empty. Sums of 1000, 200, 0, 0 and 34.5 show as "1.234,50", followed by the earliest date.
      QSqlQuery stat = noxGlobals->Run(
          QStringLiteral(" select SUM(OP1) + SUM(OP30) + SUM(OP60) + SUM(OP90) + SUM(OP120) OPGesamt,  MIN(Datum) "
                         "OPStand from OPStatistik WHERE BetreiberID = ? "),
          {fState.Active(kfdmBetreiber)});
      if (stat.next() && !stat.value(0).isNull())
        op = Money(stat.value(0)) + QStringLiteral(" (Stand v.: ")
             + stat.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')');
    }
    setText(fUi->BetreiberOPTextDBLabel, op);
    // the dunning page reads its letters when it is shown
    if (fUi->PageControl->currentWidget() == fUi->MahnungTabSheet)
      FillMahnungen();
  } else if (level == kfdmTheater) {
    const std::pair<QLabel*, const char*> red[] = {{fUi->TheaterLiefersperreFlagLabel, "Liefersperre"},
                                                   {fUi->TheaterMahnsperreFlagLabel, "Mahnsperre"},
                                                   {fUi->TheaterGeschlossenFlagLabel, "Geschlossen"},
                                                   {fUi->TheaterVorkasseFlagLabel, "Vorkasse"}};
    for (const auto& [label, field] : red)
      SetFlagLabel(label, 2, on(field));
    SetFlagLabel(fUi->TheaterOhneMwStFlagLabel, 1, on("OhneMwSt"));
    SetFlagLabel(fUi->TheaterKleinFlagLabel, 1, on("TBFormularKlein"));
    // The opposite of the flag above, but tested for a record first; otherwise this flag would
    // light up when nothing is chosen.
    SetFlagLabel(fUi->TheaterGrossFlagLabel, 1, !row.isEmpty() && !on("TBFormularKlein"));
    SetFlagLabel(fUi->TheaterNachtversandFlagLabel, 1, on("Nachtversand"));
    SetFlagLabel(fUi->TheaterEDeliveryFlagLabel, 1, on("EDeliveryLagerID"));
    static const char* const versand[] = {"Brief", "Fax", "E-Mail", "eTransfer"};
    static const char* const empfaenger[] = {"an Theater", "an Betreiber", "an Betreiber/Theater"};
    static const char* const lieferung[] = {"Spedition", "Bahnexpress", "Selbstabholer"};
    // Reading an empty row gives 0 here, and the row test below then keeps the text empty. A
    // number outside its table falls back to the first text: a TBVersandart of 7 shows "Brief". A
    // text added to a table needs the upper limit raised too.
    const int v = row.value(QStringLiteral("TBVersandart")).toInt();
    const int e = row.value(QStringLiteral("TBEmpfaenger")).toInt();
    const int k = row.value(QStringLiteral("Kopienlieferungsart")).toInt();
    const int ring = row.value(QStringLiteral("AbspielringNr")).toInt();
    setText(fUi->TheaterTBVersandartTextDBLabel,
            row.isEmpty() ? QString() : QString::fromUtf8(versand[v >= 0 && v <= 3 ? v : 0]));
    setText(fUi->TheaterTBEmpfaengerTextDBLabel,
            row.isEmpty() ? QString() : QString::fromUtf8(empfaenger[e >= 0 && e <= 2 ? e : 0]));
    setText(fUi->TheaterKopienlieferungTextDBLabel,
            row.isEmpty() ? QString() : QString::fromUtf8(lieferung[k >= 0 && k <= 2 ? k : 0]));
    setText(fUi->TheaterAbspielringTextDBLabel, ring == 0 ? QString() : QString::number(ring));
  } else if (level == kfdmHaus) {
    const std::pair<QLabel*, const char*> flags[] = {{fUi->HausErstAuffuehrungFlagLabel, "ErstAuffuehrung"},
                                                     {fUi->HausDreiDFlagLabel, "DreiD"},
                                                     {fUi->HausF35mmFlagLabel, "F35mm"},
                                                     {fUi->HausDigitalFlagLabel, "Digital"},
                                                     {fUi->HausDVDFlagLabel, "DVD"},
                                                     {fUi->HausBluRayFlagLabel, "BluRay"},
                                                     {fUi->HausGeschlossenFlagLabel, "Geschlossen"}};
    for (const auto& [label, field] : flags)
      SetFlagLabel(label, 1, on(field));
    // The two flags exclude each other, 0 for the first and 1 for the second; another value leaves
    // both off. A null field converts to 0 and sets the first. PageChanged hides both labels
    // unless the customer number matches.
    SetFlagLabel(fUi->HausFMFlagLabel, 1, !row.isEmpty() && row.value(QStringLiteral("RZBerechnungArt")).toInt() == 0);
    SetFlagLabel(fUi->HausTNFlagLabel, 1, !row.isEmpty() && row.value(QStringLiteral("RZBerechnungArt")).toInt() == 1);
    setText(fUi->HausFFATextDBLabel, row.isEmpty()
                                         ? QString()
                                         : row.value(QStringLiteral("FFANr")).toString() + QStringLiteral(" / ")
                                               + row.value(QStringLiteral("TheaterFFANr")).toString());
    setText(fUi->HausRZProzentTextDBLabel,
            row.isEmpty() ? QString() : GetTextPercent(row.value(QStringLiteral("RZProzent"))) + QStringLiteral(" %"));
    // The name is shown when its key is above 0, so a name that comes with key 0 is not displayed.
    // An empty row gives 0 as well.
    setText(fUi->HausVPFFirmaTextDBLabel, row.value(QStringLiteral("VPFFirmaID")).toInt() > 0
                                              ? row.value(QStringLiteral("VPFFirma")).toString()
                                              : QString());
  }
}

void TKonzernForm::ShowBreadcrumb()
{
  // the copies carry the key twice; only their column ID is indexed
  static const char* const sql[] = {
      "SELECT Konzern FROM VirtualKonzern WHERE ID = %1", "SELECT Betreiber FROM VirtualBetreiber WHERE ID = %1",
      "SELECT Theater FROM VirtualTheater WHERE ID = %1", "SELECT Haus FROM VirtualHaus WHERE ID = %1"};
  static const char* const dbSql[] = {
      "SELECT Konzern FROM Konzern WHERE KonzernID = %1", "SELECT Betreiber FROM Betreiber WHERE BetreiberID = %1",
      "SELECT Theater FROM Theater WHERE TheaterID = %1", "SELECT Haus FROM Haus WHERE HausID = %1"};
  // One name per level is collected, then split at the shown level. On level 2 with A and B active
  // and nothing below, the bold part is "A : B" and the rest " : ohne Einschränkung : ohne
  // Einschränkung".
  QStringList names;
  const bool virtualQuery = noxGlobals && noxGlobals->VTKonzern && noxGlobals->VTKonzern->Container();
  // the shown level's row names itself and, below the chains, its parents
  const int shownLevel = fState.DisplayMode();
  // The two branches differ in kind, so the result is a temporary copy, which the reference keeps
  // alive to the end of the function. QSqlRecord shares its data, so the copy is cheap.
  const QSqlRecord& row =
      shownLevel >= kfdmKonzern && shownLevel <= kfdmHaus ? fDetail.at(std::size_t(shownLevel)) : QSqlRecord();
  for (int level = kfdmKonzern; level <= kfdmHaus; ++level) {
    const int key = fState.Active(level);
    QString name = QStringLiteral("ohne Einschränkung");
    const int keyColumn = row.indexOf(LevelName(level) + QStringLiteral("ID"));
    const int nameColumn = row.indexOf(LevelName(level));
    // The name is taken from the row if the row holds the same key for that level. Otherwise, as
    // for a level below the shown one that still has an active key, one query per level fetches
    // it.
    if (key >= 0 && keyColumn >= 0 && nameColumn >= 0 && !row.isNull(keyColumn)
        && row.value(keyColumn).toInt() == key) {
      name = row.value(nameColumn).toString();
    } else if (key >= 0) {
      // A name that cannot be read becomes empty and the other levels are still shown. This
      // differs from key -1, which shows "ohne Einschränkung".
      try {
        QSqlQuery query =
            RunListQuery(QString::fromLatin1(virtualQuery ? sql[level - 1] : dbSql[level - 1]).arg(key), virtualQuery);
        name = query.next() ? query.value(0).toString() : QString();
      } catch (const std::exception&) {
        name.clear();
      }
    }
    names << name;
  }
  // Before a level is set the value is clamped to 1, so the bold part is never empty of entries.
  // On level 4 nothing is left for the second label, and the leading separator is dropped with it.
  const int shown = std::clamp(int(fState.DisplayMode()), 1, 4);
  fBreadcrumb->setText(names.mid(0, shown).join(QStringLiteral(" : ")));
  fBreadcrumbRest->setText(shown == 4 ? QString()
                                      : QStringLiteral(" : ") + names.mid(shown).join(QStringLiteral(" : ")));
}

void TKonzernForm::UpdateFilterMenus()
{
  TFormFilterManager* manager = FilterManager(fState.DisplayMode());
  fFilterMenu->setEnabled(manager != nullptr);
  for (int i = 0; i < 10; ++i) {
    // A slot without a caption of its own falls back to its number, so index 0 reads "Filter 1".
    // Load and save entries get the same text.
    const QString caption = manager ? manager->MenuFilters().Items(i)->Caption() : QString();
    const QString text = caption.isEmpty() ? QStringLiteral("Filter %1").arg(i + 1) : caption;
    fLadenMenu.at(std::size_t(i))->setText(text);
    fSpeichernMenu.at(std::size_t(i))->setText(text);
    // Disabling the menu alone would not be enough: the actions also belong to the window, so
    // their shortcuts would still fire on a level without a manager.
    fLadenMenu.at(std::size_t(i))->setEnabled(manager != nullptr);
    fSpeichernMenu.at(std::size_t(i))->setEnabled(manager != nullptr);
  }
  HistoryPreviousAction->SetEnabled(manager && manager->CanPrevious());
  HistoryNextAction->SetEnabled(manager && manager->CanNext());
}

void TKonzernForm::UpdateActions()
{
  const int level = fState.DisplayMode();
  // Selected means that a real record is marked in the list. Key 0 can be selected but not edited
  // or deleted, and categories need a key above 0.
  const bool selected = level >= kfdmKonzern && level <= kfdmHaus && HasSelectedEntry(level);
  const bool editable = selected && fState.Active(level) != 0;
  BearbeitenAction->SetEnabled(editable);
  LoeschenAction->SetEnabled(editable);
  KlonenAction->SetEnabled(level == kfdmTheater && selected);
  BetreiberwechselAction->SetEnabled(level == kfdmTheater && selected);
  KonzernwechselAction->SetEnabled(level == kfdmBetreiber && selected);
  AuswahlAufhebenAction->SetEnabled(fState.HasSelection());
  const bool categories = level >= kfdmKonzern && level <= kfdmTheater && fState.Active(level) > 0;
  KategorieBearbeitenAction->SetEnabled(categories);
  if (!categories)
    KategorieWiederholenAction->SetEnabled(false);
  // The print buttons have no action of their own, so they are found by object name and switched
  // directly.
  if (auto* konto = fDruckenBox->findChild<QPushButton*>(QStringLiteral("KontoauszugButton")))
    konto->setEnabled(level == kfdmBetreiber || level == kfdmTheater);
  if (auto* edelivery = fDruckenBox->findChild<QPushButton*>(QStringLiteral("EDeliveryButton")))
    edelivery->setEnabled(level == kfdmTheater);
  if (auto* etiketten = fDruckenBox->findChild<QPushButton*>(QStringLiteral("EtikettenButton")))
    etiketten->setEnabled(level == kfdmBetreiber);
  // The buttons set the screens of the active cinema together, so they need a cinema key above 0,
  // whichever screen is selected.
  fAlleHaeuserBox->setEnabled(ActiveTheater() > 0);
}

void TKonzernForm::SelectAndShow(int level, int key)
{
  // The copies are synced first so that a new record can be in the list. The key is set before
  // composing, because clauses depend on the active keys, and selecting comes after the refill.
  // SelectListEntry searches the shown level, so level must be that one.
  ReloadAllLists();
  fState.SetActive(level, key);
  ComposeListFilters();
  RefillLevel(level);
  SelectListEntry(key);
}

void TKonzernForm::RefillLevel(int level)
{
  // This fills the list without selecting anything; the caller has to select an entry afterwards,
  // or the window shows a detail without a marked row.
  fInPageChange = true;
  FillLevelList(level);
  fInPageChange = false;
}

void TKonzernForm::KontaktSeiteSetzen(int level, int konzernID, int betreiberID, int theaterID)
{
  // Level 4 has no contact page, so selecting a screen leaves the three frames as they are.
  if (level < kfdmKonzern || level > kfdmTheater)
    return;
  fKontaktFrame.at(std::size_t(level - 1))
      ->SetRecord(static_cast<noxKonzernFormDisplayMode>(level), konzernID, betreiberID, theaterID);
  KontaktSeitenAktivieren();
}

// Each level's contact page holds a placeholder in the layout; the frame takes its place.
void TKonzernForm::BuildKontaktSeiten()
{
  const std::array<QTabWidget*, 3> details{fUi->KonzernDetailPageControl, fUi->BetreiberDetailPageControl,
                                           fUi->TheaterDetailPageControl};
  for (int level = kfdmKonzern; level <= kfdmTheater; ++level) {
    // The placeholder must exist under this name in the form file and lie in a layout, as it is
    // used without a test.
    auto* platzhalter = findChild<QWidget*>(LevelName(level) + QStringLiteral("KontaktSeite"));
    auto* frame = new TKonzernKontaktFrame(platzhalter->parentWidget());
    frame->setObjectName(LevelName(level) + QStringLiteral("KontaktFrame"));
    // replaceWidget hands back the layout item of the old widget, which then belongs to the caller
    // and is deleted here. It does not delete the widget itself, hence the separate delete below.
    delete platzhalter->parentWidget()->layout()->replaceWidget(platzhalter, frame);
    delete platzhalter;
    fKontaktFrame.at(std::size_t(level - 1)) = frame;
    // A changed contact runs the whole selection again, so the detail labels and the frame are
    // read anew for the same record.
    connect(frame, &TKonzernKontaktFrame::KontakteGeaendert, this, [this, level] { ListBoxClick(level); });
    connect(frame, &TKonzernKontaktFrame::ListeFokussieren, this, [this, level] { ListBox(level)->setFocus(); });
    connect(details.at(std::size_t(level - 1)), &QTabWidget::currentChanged, this,
            [this] { KontaktSeitenAktivieren(); });
  }
}

void TKonzernForm::KontaktSeitenAktivieren()
{
  for (int level = kfdmKonzern; level <= kfdmTheater; ++level) {
    TKonzernKontaktFrame* frame = fKontaktFrame.at(std::size_t(level - 1));
    // isVisibleTo asks whether the frame would be visible if PageControl were, so the answer is
    // right even before the window is shown. The three frames are set on each call, which also
    // switches off the one just left.
    const bool sichtbar = fUi->PageControl->currentIndex() == level - 1 && frame->isVisibleTo(fUi->PageControl);
    frame->SetKontaktSeiteAktiv(sichtbar);
  }
}

void TKonzernForm::contextMenuEvent(QContextMenuEvent* event)
{
  const int level = fState.DisplayMode();
  // The menu offers the same actions as the buttons, so entries follow the state set by
  // UpdateActions. A display mode outside the four levels is passed as kfdmNone.
  ShowNavigationPopup(QStringLiteral("KonzernPopupMenu"),
                      {{QStringLiteral("Filter-Auswahl"), FilterAuswahlAction},
                       {QStringLiteral("Neuaufnahme"), NeuaufnahmeAction},
                       {QStringLiteral("Bearbeiten"), BearbeitenAction},
                       {QStringLiteral("Löschen"), LoeschenAction},
                       {QStringLiteral("Ohne Einschr."), OhneEinschraenkungAction},
                       {QStringLiteral("Ausw. aufheben"), AuswahlAufhebenAction}},
                      level >= kfdmKonzern && level <= kfdmHaus ? static_cast<noxKonzernFormDisplayMode>(level)
                                                                : kfdmNone);
  event->accept();
}

void TKonzernForm::showEvent(QShowEvent* event)
{
  TnoxDisplayBasisForm::showEvent(event);
  ShowBreadcrumb();
}

void TKonzernForm::closeEvent(QCloseEvent* event)
{
  // Each manager is saved in a step of its own, before the base handles the close. This is also
  // where a store that could not be loaded in the constructor is written again.
  for (const auto& manager : fFilterManager) {
    RunStep([&] { manager->Save(); });
  }
  delete fFilterForm;
  TnoxDisplayBasisForm::closeEvent(event);
}
