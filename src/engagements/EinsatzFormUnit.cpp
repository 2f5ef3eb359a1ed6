/*
 * Runs the engagement window: it builds menus, actions and pages, opens the list's statements and
 * keeps everything else in step with the current row. Lists are opened by ListeOeffnen, which
 * takes over a statement and its condition only after the rows were read; the caller must then
 * call Positionieren and usually asks for the sums. RowChanged passes the current row on to the
 * pages, panels, buttons and history, and fOeffnet holds its signal back while a list is being
 * replaced. Long lists show a first page and are counted after it is painted, and the detail pages
 * are made on first use.
 */
#include "engagements/EinsatzFormUnit.h"

#include "ui_EinsatzForm.h"

#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFilterFormUnit.h"
#include "engagements/EinsatzFilterUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "engagements/EinsatzSeitenUnit.h"
#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxMainToolBarBinding.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/filter/SQLWhereUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/script/TScriptEngine.h"
#include "shell/PostItListUnit.h"
#include "shell/TBSuchenUnit.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QActionGroup>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>

#include <optional>
#include <utility>

namespace {

// Lower case throughout, because names are lowered before they are compared. A name added here
// also needs its branch in GetUserVar, or the question is passed on to the base window. The first
// two do not come from the row and are answered without one.
const char* const kRowVars[] = {"username",      "computername", "einsatzid",   "tbanzeige", "terminanzeige",
                                "tbstatus",      "terminvon",    "terminbis",   "filmid",    "verleihid",
                                "verleihlandid", "ortid",        "betreiberid", "theaterid", "hausid",
                                "konzernid",     "tbnr",         "tbwoche",     "tbjahr"};

// Each of these names, lowered, also stands in kRowVars, and that is how GetUserVar comes to
// answer them; a new property needs its entry there too.
const char* const kScriptProperties[] = {"EinsatzID",   "TBStatus",  "tbanzeige", "terminanzeige", "terminvon",
                                         "terminbis",   "filmid",    "verleihid", "verleihlandid", "ortid",
                                         "betreiberid", "theaterid", "hausid"};

// In the order of the sortings (kSortierungen of EinsatzFormFilter.cpp).
const char* const kSortCaptions[3] = {"TB Nummer", "Titel, Ort, Theater", "Termin, Titel, Bezirk, Ort, Theater"};
// The position is the start mode kept in the settings: 0 opens nothing, 1 the newest booking, 2
// the last filter. Another order here would give the stored values another meaning.
const char* const kStartCaptions[3] = {"Keinen Einsatz laden", "Neuesten Einsatz laden", "Letzte Filterung anwenden"};

// The side costs of a row as its panel shows them (SPIO + freight + advertising), so that the sum
// below the list adds up what the rows show; the settled side costs of the view are another figure.
const QString kNebenkostenDerZeile = QStringLiteral("(SPIO + Fracht + Reklame)");

// The aggregates of the sums statement (SummenAnzeigen), over all rows of a list, as its last columns.
const QString kSummenUeberAlle =
    QStringLiteral("COUNT(EinsatzID) OVER (), SUM(Besucher) OVER (), SUM(Kasse) OVER (), SUM(Filmmiete) OVER (), "
                   "SUM%1 OVER (), SUM(Zahlung) OVER (), SUM(Restbetrag) OVER ()")
        .arg(kNebenkostenDerZeile);

// Expects a name that is already in lower case; "TBNr" would not be found, "tbnr" is.
bool IsRowVar(const QString& lower)
{
  for (const char* name : kRowVars)
    if (lower == QLatin1String(name))
      return true;
  return false;
}

// How the list's statements run: read-only for a condition that may hold a user's text.
TEinsatzListeModel::TLesen Lesen(bool benutzer)
{
  // The flag is copied into the returned function, so the model can keep it and read later pages
  // in the same way as the first.
  return [benutzer](const std::function<void()>& schritt) {
    // The transaction spans exactly one step. If the step throws, Commit is not reached and the
    // scope ends the transaction when it is destroyed.
    std::optional<TTransactionScope> nurLesen;
    if (benutzer)
      nurLesen.emplace(*noxGlobals, TTransactionScope::ReadOnly);
    schritt();
    if (nurLesen)
      nurLesen->Commit();
  };
}

} // namespace

const QString TEinsatzForm::kKeineEinsaetze = QStringLiteral("Keine Einsätze gefunden");

// The order of construction matters: the actions exist before the menus that list them, the menus
// before the filter store whose slots are tied to their items, and all of them before the script's
// first routine and the rights.
TEinsatzForm::TEinsatzForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::EinsatzForm>())
{
  setObjectName(QStringLiteral("EinsatzForm"));
  // Closing the window also destroys it, which is why the filters are saved in closeEvent.
  setAttribute(Qt::WA_DeleteOnClose);
  fUi->setupUi(this);
  setWindowTitle(QStringLiteral("Einsatz"));
  fModel = new TEinsatzListeModel(this);
  // a page the grid asks for while painting fails there silently: the failure is shown after it
  fModel->SeiteFehlgeschlagen = [this](std::exception_ptr failure) { RunStepLater(this, failure); };
  fDelegate = new TEinsatzListeDelegate(this);
  fDelegate->SetKundennummer(noxGlobals ? noxGlobals->noxKundennummer() : 0);
  fUi->EinsatzGrid->setModel(fModel);
  fUi->EinsatzGrid->setItemDelegate(fDelegate);
  fUi->EinsatzGrid->setMinimumHeight(8 * TEinsatzListeDelegate::PanelHoehe + 4);
  // Paint and wheel events go to the grid's viewport, not to the grid; eventFilter uses the first
  // to start the count and the second to move the row.
  fUi->EinsatzGrid->viewport()->installEventFilter(this);
  // While a list is replaced the selection changes without meaning anything; Positionieren then
  // runs the row change itself, once.
  connect(fUi->EinsatzGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!fOeffnet)
      RowChanged();
  });
  // Leaving the list page reads the pages, which were skipped while they were hidden. Coming back
  // needs nothing, as the list was current all the time.
  connect(fUi->PageControl, &QTabWidget::currentChanged, this, [this] {
    if (!ListPageActive())
      RowChanged();
  });
  // The signal comes from the user's click and not from a change made by code.
  connect(fUi->SummenAnzeigenCheckBox, &QCheckBox::clicked, this, [this] { SummenAnzeigen(); });
  fUi->StornoAufhebenButton->hide();

  // The pages themselves are not made here; this only sets the function and the buttons that will
  // reach them.
  BindSeiten();
  BuildAktionen();
  // EinsatzSeitenSQL compares statements with exactly this text: only a list that selects it can
  // be read in pages.
  fBaseSelect = QStringLiteral("SELECT ") + EinsatzListenFelder().join(QStringLiteral(", "))
                + QStringLiteral(" FROM qryEinsatz ");
  // The same fields, followed by seven totals over the whole result, so each row carries the same
  // totals at its end. ListeOeffnen finds them by counting back from the last column.
  fBaseSelectMitSummen = QStringLiteral("SELECT ") + EinsatzListenFelder().join(QStringLiteral(", "))
                         + QStringLiteral(", ") + kSummenUeberAlle + QStringLiteral(" FROM qryEinsatz ");
  // Must agree with the menu item that BuildMenus ticks, the third one.
  fSortierung = kEinsatzSortTermin;
  BuildMenus();
  fFilter = std::make_unique<TFormFilterManager>(this);
  // a damaged file: the store starts empty and the next save replaces it
  RunStep([this] { fFilter->Load(QStringLiteral("einsatz.xml")); });
  // Needs both menus filled and the file read, because it joins each stored filter with its pair
  // of menu items.
  fFilter->BindSlotActions(fLadenMenu, fSpeichernMenu);
  fToolBar = std::make_unique<TnoxMainToolBarBinding>(
      QStringLiteral("EinsatzToolBar"),
      QList<QList<QAction*>>{{fHistoryPreviousAction, fHistoryNextAction},
                             {fSucheAction, fFilterAction},
                             {fAktionen->NeuaufnahmeAction, fAktionen->ProlongationAction, fAktionen->BearbeitenAction,
                              fAktionen->StornierenAction}});
  fToolBar->ShowHistoryArrows(fHistoryPreviousAction, fHistoryNextAction);
  InitBasisForm();
  RegisterScript();
  ScriptAction()->SetPermitted(false);
  // The script's first routine runs before ApplyRights, so the rights set the permission and the
  // visible entries after it.
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  ApplyRights();
  fAktionen->Aktualisieren();
}

TEinsatzForm::~TEinsatzForm() = default;

// ---- construction ------------------------------------------------------------------------------

void TEinsatzForm::BuildMenus()
{
  fMenuBar = new QMenuBar(this);
  fMenuBar->setObjectName(QStringLiteral("EinsatzMenu"));
  layout()->setMenuBar(fMenuBar);
  // Each entry gets an object name because MenuAction, and through it ApplyRights, finds the entry
  // by that name.
  auto action = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
    QAction* made = menu->addAction(caption);
    made->setObjectName(QString::fromLatin1(name));
    connect(made, &QAction::triggered, this, handler);
    return made;
  };

  fSucheAction = new TnoxAction(QStringLiteral("Suche"), this);
  fSucheAction->setObjectName(QStringLiteral("SucheAction"));
  fSucheAction->setShortcut(QKeySequence(Qt::Key_F2));
  fSucheAction->setToolTip(QStringLiteral("Einsatz Suchen"));
  fSucheAction->SetScriptable(true);
  fSucheAction->SetScriptName(QStringLiteral("SucheAction"));
  fFilterAction = new TnoxAction(QStringLiteral("Filter"), this);
  fFilterAction->setObjectName(QStringLiteral("FilterAction"));
  fFilterAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
  fFilterAction->setToolTip(QStringLiteral("Einsätze Filtern"));
  fFilterAction->SetScriptable(true);
  fFilterAction->SetScriptName(QStringLiteral("FilterAction"));
  fHistoryPreviousAction = new TnoxAction(QStringLiteral("Previous"), this);
  fHistoryPreviousAction->setObjectName(QStringLiteral("HistoryPreviousAction"));
  fHistoryNextAction = new TnoxAction(QStringLiteral("Next"), this);
  fHistoryNextAction->setObjectName(QStringLiteral("HistoryNextAction"));
  // The shortcuts work only while the focus is inside this window, so F2 does not clash with other
  // windows. An action needs a widget for its shortcut, hence addAction even though the menu lists
  // it too.
  for (QAction* a : {static_cast<QAction*>(fSucheAction), static_cast<QAction*>(fFilterAction)}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  connect(fSucheAction, &QAction::triggered, this, [this] { SucheActionExecute(); });
  connect(fFilterAction, &QAction::triggered, this, [this] { FilterActionExecute(); });
  connect(fHistoryPreviousAction, &QAction::triggered, this, [this] { HistoryPreviousExecute(); });
  connect(fHistoryNextAction, &QAction::triggered, this, [this] { HistoryNextExecute(); });
  // The button triggers the action instead of calling the search itself, so a disabled action also
  // stops the button.
  connect(fUi->SucheButton, &QPushButton::clicked, fSucheAction, &QAction::trigger);
  connect(fUi->FilterButton, &QPushButton::clicked, fFilterAction, &QAction::trigger);
  connect(fUi->ExtButton, &QPushButton::clicked, this, [this] { ExtFilterButtonClick(); });

  // Relies on BuildAktionen having run; the menus only borrow these actions.
  TEinsatzAktionen& a = *fAktionen;
  // their keys work wherever the focus is inside this window, and only there
  for (TnoxAction* eigene : a.Actions())
    addAction(eigene);
  QMenu* einsatz = fMenuBar->addMenu(QStringLiteral("Einsatz"));
  einsatz->setObjectName(QStringLiteral("EinsatzMenuEinsatz"));
  einsatz->addActions({a.NeuaufnahmeAction, a.ProlongationAction, a.BearbeitenAction, a.KopierenAction,
                       a.StornierenAction, a.StornoAufhebenAction});
  einsatz->addSeparator();
  einsatz->addActions({fSucheAction, fFilterAction});
  einsatz->addSeparator();
  action(einsatz, "ZwischenablageMenu", QStringLiteral("TB-Nummern aus Zwischenablage filtern"),
         [this] { ZwischenablageExecute(); });
  action(einsatz, "SQLWhereMenu", QStringLiteral("SQL-Where bearbeiten"), [this] { SQLWhereBearbeitenExecute(); });
  action(einsatz, "LetzterFilterMenu", QStringLiteral("Letzten Filter anwenden"), [this] { LetztenFilterAnwenden(); });
  action(einsatz, "WatchdogFilterMenu", QStringLiteral("Einsätze mit Watchdog filtern"), [this] { WatchdogFiltern(); });
  action(einsatz, "HistoryMenu", QStringLiteral("History..."), [this] { HistoryExecute(); });
  einsatz->addSeparator();
  einsatz->addActions({a.LizBearbeitenAction, a.LizBearbeitenAlleAction, a.LizStempelLoeschenAction,
                       a.NeuBerechnenAction, a.WatchdogAction});
  einsatz->addSeparator();
  einsatz->addActions({a.DruckenAction, a.SonderdruckAction, a.MailBetreiberAction, a.MailTheaterAction,
                       a.MailDispoAction, a.ImportierenAction, a.ETransferMailenAction, a.ETransferExportierenAction,
                       a.BuHAnzeigenAction, a.BuHUebertragenAction});
  // the filter history's steps are the arrows of the main window's tool bar, not entries of this menu
  const std::pair<const char*, QList<QAction*>> menus[] = {
      {"Abrechnung", {a.AbrechnungAction}},
      {"Verrechnung", {a.VerrechnungNeuAction, a.VerrechnungBearbeitenAction, a.VerzugszinsAction, a.AusbuchenAction}},
      {"&Zahlung",
       {a.ZahlungNeuAction, a.ZahlungBearbeitenAction, a.AusgleichAction, a.ZEbearbeitenAction, a.ZEKomplettAction,
        a.ProtokollEinblendenAction, a.ProtokollZuruecksetzenAction, a.SummeFestlegenAction}}};
  for (const auto& [name, actions] : menus) {
    QMenu* menu = fMenuBar->addMenu(QString::fromUtf8(name));
    // The ampersand marks the menu's access key and is no part of the name: "&Zahlung" becomes the
    // object "EinsatzMenuZahlung".
    menu->setObjectName(QStringLiteral("EinsatzMenu") + QString::fromLatin1(name).remove(QLatin1Char('&')));
    menu->addActions(actions);
  }

  QMenu* sortierung = fMenuBar->addMenu(QStringLiteral("Sortierung"));
  auto* sortGroup = new QActionGroup(this);
  for (int i = 0; i < 3; ++i) {
    QAction* item = sortierung->addAction(QString::fromLatin1(kSortCaptions[i]));
    item->setCheckable(true);
    item->setActionGroup(sortGroup);
    // Reacts to the user's choice only; ticking an item from code, as below and in
    // SortierungWaehlen, does not open the list again.
    connect(item, &QAction::triggered, this, [this, i] { SortierungWaehlen(i); });
    fSortMenu.at(size_t(i)) = item;
  }
  fSortMenu[2]->setChecked(true);

  QMenu* filterung = fMenuBar->addMenu(QStringLiteral("Filterung laden/speichern"));
  BuildFilterMenus(filterung->addMenu(QStringLiteral("Laden")), filterung->addMenu(QStringLiteral("Speichern")));

  QMenu* start = fMenuBar->addMenu(QStringLiteral("Einstellungen"))->addMenu(QStringLiteral("Bei Programmstart"));
  auto* startGroup = new QActionGroup(this);
  for (int i = 0; i < 3; ++i) {
    QAction* item = start->addAction(QString::fromLatin1(kStartCaptions[i]));
    item->setCheckable(true);
    item->setActionGroup(startGroup);
    connect(item, &QAction::triggered, this, [this, i] { StartmodusWaehlen(i); });
    fStartMenu.at(size_t(i)) = item;
  }
  // Only a first mark; FirstShow replaces it with the stored start mode.
  fStartMenu[1]->setChecked(true);
}

void TEinsatzForm::BuildFilterMenus(QMenu* laden, QMenu* speichern)
{
  // Ten slots on the digit keys, where the tenth takes the 0: index 9 is captioned "Filter 10",
  // loads with Ctrl+0 and saves with Ctrl+Shift+0.
  static const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                 Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
  for (int i = 0; i < 10; ++i) {
    const QString caption = QStringLiteral("Filter %1").arg(i + 1);
    QAction* load = laden->addAction(caption);
    load->setObjectName(QStringLiteral("LadenFilter%1Menu").arg(i + 1));
    load->setShortcut(QKeySequence(Qt::CTRL | keys[i]));
    QAction* save = speichern->addAction(caption);
    save->setObjectName(QStringLiteral("SpeichernFilter%1Menu").arg(i + 1));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | keys[i]));
    for (QAction* item : {load, save}) {
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(item);
    }
    connect(load, &QAction::triggered, this, [this, i] { FilterLaden(i); });
    connect(save, &QAction::triggered, this, [this, i] { FilterSpeichern(i); });
    // The position in both arrays is the slot number that FilterLaden and FilterSpeichern work
    // with, and saving writes the filter's name into the items held here.
    fLadenMenu.at(size_t(i)) = load;
    fSpeichernMenu.at(size_t(i)) = save;
  }
}

// The buttons of the right-hand column reach the pages through Seiten(), which makes them when
// first needed: the standing window is made at every start, and on the list page, where it opens,
// nothing of the pages is seen.
void TEinsatzForm::BindSeiten()
{
  // Kept as a replaceable function, so RowChanged and SeitenAbgleichen test whether it is set
  // before they call it.
  ZeigeEinsatz = [this](int einsatzID, bool detailDaten) { Seiten().ZeigeEinsatz(einsatzID, detailDaten); };
  connect(fUi->KategorieEinsatzButton, &QPushButton::clicked, this, [this] {
    // On the list page the pages may still stand on an earlier row; they must reach the current
    // engagement before the command works on it.
    SeitenAbgleichen();
    Seiten().KategorieEinsatz();
  });
  connect(fUi->KategorieSerieButton, &QPushButton::clicked, this, [this] {
    SeitenAbgleichen();
    Seiten().KategorieSerie();
  });
  connect(fUi->KategorieWiederholenButton, &QPushButton::clicked, this, [this] {
    SeitenAbgleichen();
    Seiten().KategorieWiederholen();
  });
  // Stays disabled until the pages exist and report through WiederholenGeaendert that there is
  // something to repeat.
  fUi->KategorieWiederholenButton->setEnabled(false);
}

// Calling this creates the pages. Code that only wants to know whether they exist, such as
// AktuelleZahlen, looks at fSeiten itself.
TEinsatzSeiten& TEinsatzForm::Seiten()
{
  if (!fSeiten)
    BuildSeiten();
  return *fSeiten;
}

void TEinsatzForm::BuildSeiten()
{
  // The window owns the pages object, and the globals must exist by now, as they are passed by
  // reference.
  fSeiten = new TEinsatzSeiten(this, *noxGlobals);
  // the pages scroll rather than force the window taller than a screen (the detail page alone
  // needs about 950 pixels)
  const auto einbetten = [](QLayout* layout, QWidget* seite) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes over the page widget and becomes its owner.
    scroll->setWidget(seite);
    layout->addWidget(scroll);
    // The pages are made late, usually while the window is already visible, and a widget put into
    // a visible scroll area stays hidden until it is shown explicitly.
    seite->show();
  };
  einbetten(fUi->DetailPageLayout, fSeiten->DetailPage());
  einbetten(fUi->NotizPageLayout, fSeiten->NotizPage());
  einbetten(fUi->DokumentPageLayout, fSeiten->DokumentPage());
  einbetten(fUi->BoxofficePageLayout, fSeiten->BoxofficePage());
  connect(fSeiten, &TEinsatzSeiten::WiederholenGeaendert, this, [this](bool enabled, const QString& hint) {
    fUi->KategorieWiederholenButton->setEnabled(enabled);
    fUi->KategorieWiederholenButton->setToolTip(hint);
  });
  connect(fSeiten, &TEinsatzSeiten::ListeAktualisieren, this, [this] { RefreshList(); });
  // the payment actions follow the payment row the user chooses
  connect(fSeiten, &TEinsatzSeiten::ListenZeileGewechselt, this,
          [this] { RunStep([this] { fAktionen->Aktualisieren(); }); });
  connect(fSeiten, &TEinsatzSeiten::FilterungWieBoxoffice, this, [this] {
    QString where;
    int einsatzID = 0;
    // the box-office window says whether it is open
    if (!BoxofficeFilter || !BoxofficeFilter(where, einsatzID)) {
      // A missing function and a window that reports false end alike: the user gets the notice and
      // the list stays.
      EinsatzFunktionNichtVerfuegbar();
      return;
    }
    FilterungWieBoxoffice(where, einsatzID);
  });
}

// Brings the pages to the current row without the detail data, for commands started from the list
// page. Nothing is lost by that: showing a page runs RowChanged, which asks for the detail data as
// well.
void TEinsatzForm::SeitenAbgleichen()
{
  if (!fSeitenVeraltet || !ZeigeEinsatz)
    return;
  ZeigeEinsatz(EinsatzID(), false);
  // Cleared only after the call, so that an error leaves the pages marked as out of date.
  fSeitenVeraltet = false;
}

void TEinsatzForm::HistoryExecute()
{
  SeitenAbgleichen();
  Seiten().HistoryAnzeigen();
}

void TEinsatzForm::BuildAktionen()
{
  // The functions hold only the window and look up its state when they are called. They can
  // therefore be set up before the menus and the filter store exist.
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [this] { return AktuelleZeile(); };
  kontext.AktuelleZahlen = [this] { return AktuelleZahlen(); };
  kontext.ReRead = [this] { ReRead(); };
  kontext.ShowBooking = [this](int einsatzID) { ShowBooking(einsatzID); };
  // Takes the booking path of the criteria, so week 0 means the booking's lowest week and year 0
  // the current year.
  kontext.ZeigeBuchung = [this](int tbNr, int tbWoche, int tbJahr) {
    TEinsatzKriterien k;
    k.TBNr = tbNr;
    k.TBWoche = tbWoche;
    k.TBJahr = tbJahr;
    DatensaetzeFiltern(k);
  };
  kontext.LeaveSavedFilter = [this] { LeaveSavedFilter(); };
  kontext.AutoSearch = [this] { SucheActionExecute(); };
  kontext.Resync = [this] {
    // Without an open panel list or a current engagement there is nothing to bring in step.
    if (TPostItList* panels = TPostItList::Current(); panels && EinsatzID() > 0)
      panels->SetEinsatzIDWithResync(EinsatzID(), 0);
  };
  kontext.RefreshList = [this] { RefreshList(); };
  kontext.CurrentCondition = [this] { return fCondition; };
  kontext.FilterWatchdog = [this] { WatchdogFiltern(); };
  kontext.FocusGrid = [this] { FocusGrid(); };
  fAktionen = new TEinsatzAktionen(this, *noxGlobals, std::move(kontext));
  const std::pair<QPushButton*, QAction*> buttons[] = {
      {fUi->NeuaufnahmeButton, fAktionen->NeuaufnahmeAction},
      {fUi->ProlongationButton, fAktionen->ProlongationAction},
      {fUi->BearbeitenButton, fAktionen->BearbeitenAction},
      {fUi->KopierenButton, fAktionen->KopierenAction},
      {fUi->StornierenButton, fAktionen->StornierenAction},
      {fUi->StornoAufhebenButton, fAktionen->StornoAufhebenAction},
      {fUi->AbrechnungButton, fAktionen->AbrechnungAction},
      {fUi->VerrechnungNeuButton, fAktionen->VerrechnungNeuAction},
      {fUi->VerrechnungBearbeitenButton, fAktionen->VerrechnungBearbeitenAction},
      {fUi->AusbuchenButton, fAktionen->AusbuchenAction},
      {fUi->VerzugszinsButton, fAktionen->VerzugszinsAction},
      {fUi->ZahlungNeuButton, fAktionen->ZahlungNeuAction},
      {fUi->ZahlungBearbeitenButton, fAktionen->ZahlungBearbeitenAction},
      {fUi->AusgleichButton, fAktionen->AusgleichAction},
      {fUi->DruckenButton, fAktionen->DruckenAction},
      {fUi->SonderdruckButton, fAktionen->SonderdruckAction},
      {fUi->ZEbearbeitenButton, fAktionen->ZEbearbeitenAction},
      {fUi->ZEKomplettButton, fAktionen->ZEKomplettAction}};
  for (const auto& [button, action] : buttons)
    BindButton(button, action);
}

// The button shows the action's caption, hint and enabled state and runs it; its own caption in
// the layout is only the designer's placeholder.
void TEinsatzForm::BindButton(QPushButton* button, QAction* action)
{
  auto follow = [button, action] {
    button->setText(action->text());
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
  };
  // The signal reports later changes only, so the button takes over the present state here.
  follow();
  // With the button as receiver the connection ends when the button is destroyed, and the captured
  // pointer is not used after that.
  connect(action, &QAction::changed, button, follow);
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// Gives a copy, which stays usable when the list is filled again, unlike the pointer from Aktuell.
// Without a current row all fields keep their default values.
TEinsatzZeile TEinsatzForm::AktuelleZeile() const
{
  TEinsatzZeile zeile;
  const TEinsatzListenZeile* z = Aktuell();
  if (!z)
    return zeile;
  zeile.EinsatzID = z->EinsatzID;
  zeile.TBNr = z->TBNr;
  zeile.TBWoche = z->TBWoche;
  zeile.TBJahr = z->TBJahr;
  // This text and the order id are taken from the model by row number, so they have to be read
  // while that row is still the one z points to.
  zeile.TBAnzeige = fModel->Text(CurrentRow(), etTBAnzeige);
  zeile.FilmNr = z->FilmNr;
  zeile.TerminVon = z->TerminVon;
  zeile.TerminBis = z->TerminBis;
  zeile.ZahlungsTermin = z->ZahlungsTermin;
  zeile.VerleihlandID = z->VerleihlandID;
  zeile.Festpreis = z->Festpreis;
  zeile.eDeliveryOverride = z->eDeliveryOverride;
  zeile.Abgeschlossen = z->Abgeschlossen;
  zeile.DCPOrderID = fModel->Text(CurrentRow(), etDCPOrderID);
  zeile.TBStatus = z->TBStatus;
  zeile.TBStatusNeu = z->TBStatusNeu;
  zeile.Archiv = z->Archiv;
  zeile.Fibuexportiert = z->Fibuexportiert;
  zeile.LizBearbeiten = z->LizBearbeiten;
  zeile.ReStatus = z->ReStatus;
  zeile.Restbetrag = z->Restbetrag;
  zeile.Lizenzabgerechnet = z->Lizenzabgerechnet;
  zeile.Storniert = z->Storniert;
  zeile.ZEBankID = z->ZEBankID;
  return zeile;
}

// Collects in one statement what the enabling of the actions needs to know: how many surcharges
// and payments there are, the keys of the first ones, and the mail addresses of the cinema.
TEinsatzListenZahlen TEinsatzForm::AktuelleZahlen() const
{
  TEinsatzListenZahlen zahlen;
  const TEinsatzListenZeile* z = Aktuell();
  if (!z)
    return zahlen;
  // the surcharge and payment lists as the detail page lists them, on their first row (a list on
  // the detail page stands on the row the user chose: below); non-administrators do not see
  // surcharges of zero
  const bool admin = noxGlobals && noxGlobals->UserIsAdmin();
  // This text goes into the statement twice, for the count and for the first key, so the
  // engagement's id is bound three times and the cinema's once. The payments' count is taken over
  // all rows before the limit cuts to one: three payments give 3 together with the first one's
  // keys. The joins keep the result at one row even when there is no payment.
  const QString verrechnung =
      admin ? QStringLiteral("EinsatzID = ?") : QStringLiteral("EinsatzID = ? AND BruttoBetrag <> 0.0");
  // read from the tables behind the lists' views: the enabling needs only counts and keys
  const QVariantList zeile = ExecSQLRow(
      *noxGlobals,
      QStringLiteral("SELECT (SELECT count(*) FROM Verrechnung WHERE ") + verrechnung
          + QStringLiteral("), (SELECT VerrechnungID FROM Verrechnung WHERE ") + verrechnung
          + QStringLiteral(" ORDER BY Datum, VerrechnungID LIMIT 1), z.Anzahl, z.ZahlungID, z.ZahlungseingangID, "
                           "m.BetreiberMail, m.TheaterMail, m.DispoMail "
                           "FROM (SELECT count(*) OVER () AS Anzahl, ZahlungID, ZahlungseingangID FROM Zahlung "
                           "WHERE EinsatzID = ? ORDER BY Datum, ZahlungID LIMIT 1) z "
                           "RIGHT JOIN (SELECT 1) x ON true LEFT JOIN qryEMail m ON m.TheaterID = ?"),
      {z->EinsatzID, z->EinsatzID, z->EinsatzID, z->TheaterID});
  if (zeile.isEmpty())
    return zahlen;
  // The positions follow the select list. Keys and counts that are NULL, as for an engagement
  // without payments, become 0.
  zahlen.Verrechnungen = zeile[0].toInt();
  zahlen.VerrechnungID = zeile[1].toInt();
  zahlen.Zahlungen = zeile[2].toInt();
  zahlen.ZahlungID = zeile[3].toInt();
  zahlen.ZahlungseingangID = zeile[4].toInt();
  zahlen.BetreiberMail = zeile[5].toString().trimmed();
  zahlen.TheaterMail = zeile[6].toString().trimmed();
  zahlen.DispoMail = zeile[7].toString().trimmed();
  // the detail page shows this engagement: its chosen rows are the current ones
  if (fSeiten && !fSeitenVeraltet && fSeiten->EinsatzID() == z->EinsatzID) {
    // Only the keys are replaced by the user's choice; the counts stay those of the statement.
    // This needs pages that exist, are up to date and show the same engagement.
    zahlen.VerrechnungID = fSeiten->AktuelleVerrechnungID();
    zahlen.ZahlungID = fSeiten->AktuelleZahlungID();
    zahlen.ZahlungseingangID = fSeiten->AktuelleZahlungseingangID();
  }
  return zahlen;
}

void TEinsatzForm::RegisterScript()
{
  TScriptEngine& engine = PascalScripter();
  // Scripts can compare the status by name; the constants carry the same codes that the variable
  // tbstatus delivers.
  for (const auto& [name, status] : kTBStatusNeuSkriptNamen)
    engine.AddConstant(QString::fromLatin1(name), TScriptValue(noxCode(status)));
  for (const char* name : kScriptProperties)
    AddUserProperty(QString::fromLatin1(name));
  // the program module's scriptable actions, so that a script can run them
  for (QAction* action : noxMainWindowServices().ActionList()) {
    // The cast gives null for an ordinary action, so only scriptable actions of the program's own
    // class are offered.
    auto* nox = qobject_cast<TnoxAction*>(action);
    if (!nox || !nox->Scriptable())
      continue;
    // The definition makes the name known in the script's list and AddScriptObject supplies the
    // object behind it, so both need the same name.
    MutableScriptDefinitionList().AddDefinition(QStringLiteral("Action"), nox->ScriptName(), nox->ScriptDescription());
    AddScriptObject(nox->ScriptName(), nox);
  }
}

void TEinsatzForm::ApplyRights()
{
  const bool zrAdmin = noxGlobals && noxGlobals->UserIsZRAdmin();
  const bool admin = noxGlobals && noxGlobals->UserIsAdmin();
  // Replaces the refusal set in the constructor; FirstShow later permits the action to
  // administrators as well.
  ScriptAction()->SetPermitted(zrAdmin);
  fAktionen->RechteAnwenden();
  // The watchdog filter needs both rights, the history only one of them. Entries the user may not
  // run are hidden.
  if (QAction* watchdog = MenuAction(QStringLiteral("WatchdogFilterMenu")))
    watchdog->setVisible(zrAdmin && admin);
  if (QAction* history = MenuAction(QStringLiteral("HistoryMenu")))
    history->setVisible(zrAdmin);
}

// ---- properties --------------------------------------------------------------------------------

const TEinsatzListenZeile* TEinsatzForm::Aktuell() const
{
  const int row = CurrentRow();
  // The pointer leads into the model's rows, so do not keep it across anything that fills the list
  // again. It is null without a current row.
  return row >= 0 && row < fModel->Count() ? &fModel->Zeile(row) : nullptr;
}

// Gives 0 when there is no current row, and that is why the callers test an engagement's id for
// being above 0.
int TEinsatzForm::Feld(int TEinsatzListenZeile::*feld) const
{
  const auto* z = Aktuell();
  return z ? z->*feld : 0;
}

int TEinsatzForm::EinsatzID() const
{
  return Feld(&TEinsatzListenZeile::EinsatzID);
}
int TEinsatzForm::FilmID() const
{
  return Feld(&TEinsatzListenZeile::FilmID);
}
int TEinsatzForm::HausID() const
{
  return Feld(&TEinsatzListenZeile::HausID);
}
int TEinsatzForm::OrtID() const
{
  return Feld(&TEinsatzListenZeile::OrtID);
}
int TEinsatzForm::BetreiberID() const
{
  return Feld(&TEinsatzListenZeile::BetreiberID);
}
int TEinsatzForm::KonzernID() const
{
  return Feld(&TEinsatzListenZeile::KonzernID);
}
int TEinsatzForm::TheaterID() const
{
  return Feld(&TEinsatzListenZeile::TheaterID);
}

int TEinsatzForm::CurrentRow() const
{
  const QModelIndex index = fUi->EinsatzGrid->currentIndex();
  return index.isValid() ? index.row() : -1;
}

// Positionieren passes -1 for an empty list, which leaves the grid without a current row, and
// CurrentRow then returns -1.
void TEinsatzForm::SetCurrentRow(int row)
{
  fUi->EinsatzGrid->setCurrentIndex(fModel->index(row));
}

QTabWidget* TEinsatzForm::PageControl() const
{
  return fUi->PageControl;
}

// An unknown name gives null.
QWidget* TEinsatzForm::Page(const char* name) const
{
  // the tab pages themselves: the pages' contents inside them carry the same names
  for (QWidget* page : {fUi->ListePage, fUi->DetailPage, fUi->NotizPage, fUi->DokumentPage, fUi->BoxofficePage})
    if (page->objectName() == QLatin1String(name))
      return page;
  return nullptr;
}

QListView* TEinsatzForm::Grid() const
{
  return fUi->EinsatzGrid;
}

QCheckBox* TEinsatzForm::SummenCheckBox() const
{
  return fUi->SummenAnzeigenCheckBox;
}

QPushButton* TEinsatzForm::Button(const char* name) const
{
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

QAction* TEinsatzForm::MenuAction(const QString& objectName) const
{
  return findChild<QAction*>(objectName);
}

// The order is that of the columns in SummenLesen: count, visitors, box office, film rent, side
// costs, payment, remaining amount.
QStringList TEinsatzForm::SummenTexte() const
{
  return {fUi->AnzahlPanel->text(),    fUi->BesucherPanel->text(),    fUi->KassePanel->text(),
          fUi->FilmmietePanel->text(), fUi->NebenkostenPanel->text(), fUi->ZahlungPanel->text(),
          fUi->RestbetragPanel->text()};
}

void TEinsatzForm::Reklame()
{
  const int einsatzID = EinsatzID();
  if (einsatzID <= 0)
    return;
  int dispatches = 0;
  // If the count cannot be read, the advertising service is not started at all.
  if (!RunStep([&] {
        dispatches = Lookup(QStringLiteral("SELECT count(*) FROM Reklameversand WHERE EinsatzID = ?"), {einsatzID});
      }))
    return;
  // The service is called for none or one dispatch; from two on, the choice between them belongs
  // to the advertising module.
  if (dispatches > 1) {
    Message(QStringLiteral("Für diesen Einsatz sind mehrere Reklameversände angelegt. Bitte bearbeiten Sie diese "
                           "im Reklamemodul."));
    return;
  }
  EinsatzServiceAufruf(EinsatzServices().Reklame, einsatzID, static_cast<QWidget*>(this));
  if (ListPageActive())
    fUi->PageControl->setFocus();
}

// ---- list, positioning and sums ----------------------------------------------------------------

int TEinsatzForm::ListeOeffnen(const QString& sql, const QString& condition, bool behaltenWennLeer, bool benutzer,
                               const QString& mitSummen)
{
  // The whole statement is checked, not just its condition, before anything changes. The result
  // tells the callers what happened: negative means refused or failed, with the message shown and
  // the old list intact; otherwise it is the number of rows the model holds, which for a list read
  // in pages may be the first page only.
  const QString refused = EinsatzBedingungPruefen(sql);
  if (!refused.isEmpty()) {
    Message(refused);
    return -1;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Collected in a local value, so that a failure further down leaves the window's own fields as
  // they were.
  std::optional<std::array<QVariant, 7>> summen;
  try {
    // a condition may be the user's: then the list only reads, each of its pages too
    const TEinsatzListeModel::TLesen lesen = Lesen(benutzer);
    // a long list shows its first page; its count and sums follow once that page is painted
    const TEinsatzSeitenSQL seiten = mitSummen.isEmpty() ? EinsatzSeitenSQL(sql, fBaseSelect) : TEinsatzSeitenSQL();
    // After a successful opening this stays set, and Positionieren resets it. A caller that skips
    // Positionieren would leave the window deaf to the user's row changes. The exits for an error
    // and for a kept list reset it themselves.
    fOeffnet = true;
    int rows = 0;
    if (seiten.Gueltig()) {
      rows = fModel->FillInPages(seiten, lesen, behaltenWennLeer);
    } else {
      const auto summenLesen = [&summen](const QSqlQuery& zeile) {
        // The totals are the last seven columns: a result of 50 columns has them at positions 43
        // to 49.
        const int erste = zeile.record().count() - 7;
        summen.emplace();
        for (int i = 0; i < 7; ++i)
          (*summen)[size_t(i)] = zeile.value(erste + i);
      };
      // Running and reading share one step, so a read-only transaction covers the rows as well as
      // the statement.
      lesen([&] {
        QSqlQuery query = noxGlobals->Run(mitSummen.isEmpty() ? sql : mitSummen);
        rows = mitSummen.isEmpty() ? fModel->Fill(query, behaltenWennLeer)
                                   : fModel->Fill(query, behaltenWennLeer, summenLesen);
      });
    }
    // The model has kept its rows, so statement, condition and sums must keep belonging to them;
    // nothing below may run.
    if (rows == 0 && behaltenWennLeer) {
      fOeffnet = false;
      QApplication::restoreOverrideCursor();
      return 0;
    }
  } catch (const std::exception& error) {
    // No Positionieren follows an error, so the row changes have to be let through again here.
    fOeffnet = false;
    QApplication::restoreOverrideCursor();
    noxFormServices().ShowDatabaseError(QString(), error);
    return -1;
  }
  QApplication::restoreOverrideCursor();
  // From here on the new list is valid, and the fields below change together: sorting and sums use
  // the condition, RefreshList and saving a filter use the statement.
  fListSQL = sql;
  fCondition = condition;
  // Remembered for the sums, which contain the same condition and must run in the same mode.
  fBenutzerBedingung = benutzer;
  // Holds a value only if the rows brought their totals along; it also drops leftovers of an
  // earlier list.
  fMitgeleseneSummen = std::move(summen);
  // A new list may ask for its count once more.
  fZaehlenAngefragt = false;
  fListeOffen = fModel->Count() > 0;
  if (!fListeOffen)
    SummenLeeren();
  return fModel->Count();
}

// The result says whether the wanted engagement was found, not whether there is a current row:
// when it is missing, the first row is taken and false comes back. It also ends the opening begun
// by ListeOeffnen, so it has to follow each successful one.
bool TEinsatzForm::Positionieren(int einsatzID)
{
  int row = -1;
  if (einsatzID > 0)
    RunStep([&] {
      // The row can lie beyond what is listed so far: with 100 rows loaded and the engagement at
      // 250, the list is counted first so that row 250 exists. An error leaves -1 and leads to the
      // first row.
      row = fModel->RowOfID(einsatzID);
      // a row past the first page of a list not counted yet is listed once it is counted
      if (row >= fModel->Count())
        fModel->Zaehlen();
    });
  // A row that the list still does not reach after counting is treated as not found.
  if (row >= fModel->Count())
    row = -1;
  // Keeps the grid's signal from running the row change as well; the explicit call below runs it
  // even when the row number stays the same.
  fOeffnet = true;
  SetCurrentRow(row >= 0 ? row : (fModel->Count() > 0 ? 0 : -1));
  // the history entry of the list left keeps the row it showed; the new one is added afterwards
  RowChanged();
  fOeffnet = false;
  return row >= 0;
}

void TEinsatzForm::ListeZaehlen()
{
  // The count may have been made since the timer was set, for instance by Positionieren.
  if (fModel->Gezaehlt())
    return;
  // the sums count the rows of the list's own condition: then their count is the list's, and one
  // statement over every row does for both
  const bool mitSummen = fUi->SummenAnzeigenCheckBox->isChecked() && fListeOffen
                         && fModel->SeitenSQL().Auswahl.simplified() == QString(fBaseSelect + fCondition).simplified();
  RunStep([&] {
    if (!mitSummen) {
      fModel->Zaehlen();
      return;
    }
    std::optional<std::array<QVariant, 7>> summen = SummenLesen();
    // The first total is the number of engagements and serves as the list's length; without a
    // result the list counts as empty.
    fModel->AnzahlSetzen(summen ? (*summen)[0].toInt() : 0);
    // Handed to SummenAnzeigen below, which uses the values once instead of running the statement
    // again.
    fMitgeleseneSummen = std::move(summen);
  });
  // Also runs after a failed count; the list is then still uncounted and the panels are simply
  // cleared.
  SummenAnzeigen();
}

void TEinsatzForm::SummenLeeren()
{
  for (QLabel* panel : {fUi->AnzahlPanel, fUi->BesucherPanel, fUi->KassePanel, fUi->FilmmietePanel,
                        fUi->NebenkostenPanel, fUi->ZahlungPanel, fUi->RestbetragPanel})
    panel->clear();
}

// The values must come in the order of SummenLesen. Sums over no rows are NULL, and the visitors'
// number then shows as 0.
void TEinsatzForm::SummenSetzen(const std::array<QVariant, 7>& werte)
{
  fUi->AnzahlPanel->setText(EinsatzAnzahlText(werte[0].toLongLong()));
  fUi->BesucherPanel->setText(EinsatzAnzahlText(werte[1].toLongLong()));
  QLabel* panels[] = {fUi->KassePanel, fUi->FilmmietePanel, fUi->NebenkostenPanel, fUi->ZahlungPanel,
                      fUi->RestbetragPanel};
  // The first two values are whole numbers and already shown, so amount i stands at position i +
  // 2: the box office at 2, the remaining amount at 6.
  for (size_t i = 0; i < 5; ++i)
    panels[i]->setText(EinsatzBetragText(TnoxBetrag::FromVariant(werte[i + 2])));
}

void TEinsatzForm::SummenAnzeigen()
{
  // taken once: a later call reads the sums afresh
  const std::optional<std::array<QVariant, 7>> mitgelesen = std::exchange(fMitgeleseneSummen, std::nullopt);
  // a list read in pages shows its sums with its count, after its first paint (ListeZaehlen)
  if (!fUi->SummenAnzeigenCheckBox->isChecked() || !fListeOffen || !fModel->Gezaehlt()) {
    SummenLeeren();
    return;
  }
  // These values were read together with the rows or the count, so a second statement is saved.
  if (mitgelesen) {
    SummenSetzen(*mitgelesen);
    return;
  }
  try {
    const std::optional<std::array<QVariant, 7>> werte = SummenLesen();
    if (werte)
      SummenSetzen(*werte);
    else
      SummenLeeren();
  } catch (const std::exception& error) {
    // Figures of an earlier list must not stay beside the rows shown now.
    SummenLeeren();
    noxFormServices().ShowDatabaseError(QString(), error);
  }
}

std::optional<std::array<QVariant, 7>> TEinsatzForm::SummenLesen() const
{
  // The seven columns follow the same order as kSummenUeberAlle, because SummenSetzen takes the
  // values of both by position. The condition is appended as stored and brings its own WHERE.
  const QString sql = QStringLiteral(" SELECT COUNT(EinsatzID) AS Anzahl,  SUM(Besucher) AS Besucher, SUM(Kasse) AS "
                                     "Kasse,  SUM(Filmmiete) AS Filmmiete, SUM%1 Nebenkosten,  "
                                     "SUM(Zahlung) Zahlung, SUM(Restbetrag) AS Restbetrag  FROM qryEinsatz ")
                          .arg(kNebenkostenDerZeile)
                      + fCondition;
  std::optional<std::array<QVariant, 7>> werte;
  // An aggregate without grouping gives one row even when nothing matches, with the count 0. The
  // empty result remains for a statement that delivers no row.
  Lesen(fBenutzerBedingung)([&] {
    QSqlQuery query = noxGlobals->Run(sql);
    if (!query.next())
      return;
    werte.emplace();
    for (int i = 0; i < 7; ++i)
      (*werte)[size_t(i)] = query.value(i);
  });
  return werte;
}

void TEinsatzForm::RowChanged()
{
  // Something called below may change the row again; the nested call ends here instead of starting
  // the whole round anew.
  if (fInRowChange)
    return;
  fInRowChange = true;
  const TEinsatzListenZeile* z = Aktuell();
  const int einsatzID = z ? z->EinsatzID : 0;
  try {
    // the pages are read when one of them shows: on the list page nothing of them is seen, and
    // choosing a page runs this row change again
    fSeitenVeraltet = ListPageActive();
    if (!fSeitenVeraltet && ZeigeEinsatz) {
      // Also called with 0 when there is no current row, so that the pages do not keep showing the
      // engagement left behind.
      ZeigeEinsatz(einsatzID, true);
      if (einsatzID > 0)
        ++fDetailDatenGelesen;
    }
    if (TPostItList* panels = TPostItList::Current(); panels && einsatzID > 0)
      panels->SetEinsatzIDWithResync(einsatzID, 0);
    // A row without a valid start date leaves the last play date standing.
    if (z && z->TerminVon.isValid() && QDateTime(z->TerminVon, QTime()) != fSpieldatum)
      fSpieldatum = QDateTime(z->TerminVon, QTime());
    // The two buttons replace each other: a cancelled engagement offers the reversal, any other
    // row, and also an empty list, the cancelling.
    const bool storniert = z && z->TBStatusNeu == noxCode(noxTBStatusNeu::Storniert);
    fUi->StornierenButton->setVisible(!storniert);
    fUi->StornoAufhebenButton->setVisible(storniert);
  } catch (const std::exception& error) {
    // The error is reported, but the actions and the history below still follow the row, and the
    // guard is released.
    Message(QString::fromUtf8(error.what()));
  }
  RunStep([this] { fAktionen->Aktualisieren(); });
  // Outside an opening the current entry belongs to the list on show, so it follows the user's row
  // and a later step back returns to the row last visited.
  if (!fOeffnet)
    if (TMenuFilter* current = fFilter->HistoryFilters().Current())
      current->fId = einsatzID;
  // Released before the script runs, so that a script which moves the row gets a full row change
  // of its own.
  fInRowChange = false;
  // compiled afresh for each run: only a script that has the routine pays for it on every row
  if (PascalScripter().Source().contains(QLatin1String("onAfterScroll"), Qt::CaseInsensitive))
    ExecuteScriptRoutine(QStringLiteral("onAfterScroll"));
}

// Runs the stored statement unchanged, so the list keeps its own order even where it differs from
// the sort menu. The id is read first, because opening replaces the rows.
void TEinsatzForm::RefreshList()
{
  if (fListSQL.isEmpty())
    return;
  const int id = EinsatzID();
  if (ListeOeffnen(fListSQL, fCondition) < 0)
    return;
  Positionieren(id);
  SummenAnzeigen();
}

// Refreshes the current row alone. It stays in the list even if its new values no longer meet the
// condition, and its place in the order does not change.
void TEinsatzForm::ReRead()
{
  const int id = EinsatzID();
  if (id <= 0)
    return;
  if (!RunStep([&] {
        TTransactionScope lesen(*noxGlobals, TTransactionScope::ReadOnly);
        QSqlQuery query = noxGlobals->Run(fBaseSelect + QStringLiteral(" WHERE EinsatzID = ?"), {id});
        // If the engagement can no longer be read, the row keeps its old values.
        if (query.next())
          fModel->Update(query);
        lesen.Commit();
      }))
    return;
  // The row number has not changed, so the grid sends no signal and the pages, buttons and actions
  // have to be brought up to date by hand.
  RowChanged();
  SummenAnzeigen();
}

// ---- start, end and events ---------------------------------------------------------------------

void TEinsatzForm::FirstShow()
{
  // Runs once, from the first show event. The mode is always 0, 1 or 2, so it can index the menu.
  const int modus = Startmodus();
  fStartMenu.at(size_t(modus))->setChecked(true);
  try {
    if (modus == 0) {
      fDelegate->SetMSTSichtbar(false);
    } else if (modus == 1) {
      NeuesteBuchungOeffnen();
    } else if (!fFilter->CanPrevious()) {
      // The last filter is taken from the loaded history; with an empty one only this message
      // remains.
      Message(QStringLiteral("Letzte Filterung konnte nicht geladen werden"));
    } else {
      // The same step as the back arrow: it opens the entry, sets the title and positions on the
      // row remembered there.
      HistoryPreviousExecute();
    }
  } catch (const std::exception&) {
    // the start goes on without a list
  }
  fUi->PageControl->setCurrentWidget(fUi->ListePage);
  FocusGrid();
  fUi->SummenAnzeigenCheckBox->show();
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  if (noxGlobals && noxGlobals->UserIsAdmin())
    ScriptAction()->SetPermitted(true);
  fHistoryNextAction->setEnabled(false);
  fHistoryPreviousAction->setEnabled(fFilter->CanPrevious());
  // The news of a program version the user has not yet acknowledged come with the first window of
  // the day's work, once it stands: run inside its show, the modal window would hold the start-up
  // (caption, menu rules, wait cursor) until the user closed it.
  if (noxGlobals && noxGlobals->LastInfo != noxGlobals->Version())
    QTimer::singleShot(0, this, [] { noxMainWindowServices().VersionsInfo(); });
}

// The booking of the newest engagement. The table's key index finds it at once, where the view
// would be planned in full first; every engagement is a row of the view (its inner joins follow
// keys that are never empty).
void TEinsatzForm::NeuesteBuchungOeffnen()
{
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBNr, TBJahr FROM Einsatz ORDER BY EinsatzID DESC LIMIT 1"));
  if (!query.next()) {
    // An empty table has no newest booking. The criteria path with nothing set then finds no rows
    // and shows the usual message.
    DatensaetzeFiltern(TEinsatzKriterien());
    return;
  }
  // BuchungOeffnen is called here without DatensaetzeFiltern, so the clearing and, after a
  // failure, the showing of the sums are done in this place.
  SummenLeeren();
  if (!BuchungOeffnen(query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()))
    SummenAnzeigen();
}

// The tool bar, the favourites and the panels are shared with other windows, so this window claims
// them again whenever it becomes active.
void TEinsatzForm::Activated()
{
  if (TPostItList* panels = TPostItList::Current(); panels && EinsatzID() > 0)
    panels->SetEinsatzIDWithResync(EinsatzID(), 0);
  ShowMainToolbar(this);
  fFilter->FillFavoriten();
  fAktionen->ProtokollWiederEinblenden();
}

bool TEinsatzForm::event(QEvent* event)
{
  // The base window handles the event first, and its result is returned unchanged.
  const bool result = TnoxBasisForm::event(event);
  if (event->type() == QEvent::WindowActivate)
    Activated();
  return result;
}

void TEinsatzForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // Show events come again whenever the window was hidden, but the start routine may run only
  // once.
  if (fShown)
    return;
  fShown = true;
  FirstShow();
}

void TEinsatzForm::closeEvent(QCloseEvent* event)
{
  // Saved before the base class closes the window, as closing destroys it. An error while saving
  // is reported and does not hold up the closing.
  RunStep([this] { fFilter->Save(); });
  TnoxBasisForm::closeEvent(event);
}

void TEinsatzForm::wheelEvent(QWheelEvent* event)
{
  const int row = CurrentRow();
  // The wheel moves the current row instead of scrolling the list. If RadZeile gives back the same
  // row, nothing is set and no row change runs.
  if (const int ziel = RadZeile(event, row, fModel->Count()); ziel != row)
    SetCurrentRow(ziel);
  event->accept();
}

bool TEinsatzForm::eventFilter(QObject* watched, QEvent* event)
{
  // the count is asked for after the paint has ended, so that the first page is seen first
  if (watched == fUi->EinsatzGrid->viewport() && event->type() == QEvent::Paint && !fModel->Gezaehlt()
      && !fZaehlenAngefragt) {
    // One request for each list: several paints can come before the count runs. The flag also
    // stays set after a failed count, so repainting does not repeat the error; ListeOeffnen resets
    // it.
    fZaehlenAngefragt = true;
    // With the window as context the call is dropped if the window is gone before the timer fires.
    QTimer::singleShot(0, this, [this] { ListeZaehlen(); });
  }
  if (watched == fUi->EinsatzGrid->viewport() && event->type() == QEvent::Wheel) {
    // The wheel over the rows does the same as over the rest of the window; true keeps the grid
    // from scrolling in addition.
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}

void TEinsatzForm::contextMenuEvent(QContextMenuEvent* event)
{
  // Made at the first right click and then kept; the tile's items stay tied to the actions and
  // need no further care.
  if (!fPopupMenuForm) {
    fPopupMenuForm = new TPopupMenuForm(this);
    const std::pair<const char*, QAction*> lines[] = {
        {"Storno aufheben", fAktionen->StornoAufhebenAction}, {"Neuaufnahme", fAktionen->NeuaufnahmeAction},
        {"Bearbeiten", fAktionen->BearbeitenAction},          {"Prolongation", fAktionen->ProlongationAction},
        {"Stornieren", fAktionen->StornierenAction},          {"Suche", fSucheAction}};
    // The items are found by their caption, and one that the tile does not have is passed over.
    if (TnoxPopupMenu* tile = fPopupMenuForm->Menu(QStringLiteral("EinsatzPopupMenu")))
      for (const auto& [caption, action] : lines)
        if (TnoxPopupMenuItem* item = tile->Item(QString::fromUtf8(caption)))
          item->SetAction(action);
  }
  fPopupMenuForm->SetCallingForm(this);
  fPopupMenuForm->show();
  event->accept();
}

// ---- script ------------------------------------------------------------------------------------

int TEinsatzForm::GetUserVarID(const QString& name) const
{
  const QString lower = name.toLower();
  // Here 1 stands for a known name and -1 for an unknown one, whatever the spelling in capitals.
  // The names ok and handled count as known, but their values are kept by the base window.
  if (IsRowVar(lower) || lower == QLatin1String("ok") || lower == QLatin1String("handled"))
    return 1;
  return -1;
}

TScriptValue TEinsatzForm::GetUserVar(const QString& name)
{
  const QString lower = name.toLower();
  if (!IsRowVar(lower))
    return TnoxBasisForm::GetUserVar(lower);
  if (lower == QLatin1String("username"))
    return TScriptValue(noxGlobals ? noxGlobals->Username() : QString());
  if (lower == QLatin1String("computername"))
    return TScriptValue(noxGlobals ? noxGlobals->Computername() : QString());
  const TEinsatzListenZeile* z = Aktuell();
  // Stands in for the missing row, so that a script in an empty list reads the default values and
  // gets no error.
  const TEinsatzListenZeile leer;
  const TEinsatzListenZeile& r = z ? *z : leer;
  const int row = CurrentRow();
  if (lower == QLatin1String("tbanzeige"))
    return TScriptValue(z ? fModel->Text(row, etTBAnzeige) : QString());
  if (lower == QLatin1String("terminanzeige"))
    return TScriptValue(z ? fModel->Text(row, etTerminAnzeige) : QString());
  // Scripts receive dates as floating-point numbers, taken at the start of the day.
  if (lower == QLatin1String("terminvon"))
    return TScriptValue(DateTimeToFloat(QDateTime(r.TerminVon, QTime())));
  if (lower == QLatin1String("terminbis"))
    return TScriptValue(DateTimeToFloat(QDateTime(r.TerminBis, QTime())));
  // The script's tbstatus is the new status, TBStatusNeu, to match the constants from
  // RegisterScript; the row's older TBStatus field is not offered.
  const std::pair<const char*, int> werte[] = {{"einsatzid", r.EinsatzID},
                                               {"tbstatus", r.TBStatusNeu},
                                               {"filmid", r.FilmID},
                                               {"verleihid", r.VerleihID},
                                               {"verleihlandid", r.VerleihlandID},
                                               {"ortid", r.OrtID},
                                               {"betreiberid", r.BetreiberID},
                                               {"theaterid", r.TheaterID},
                                               {"hausid", r.HausID},
                                               {"konzernid", r.KonzernID},
                                               {"tbnr", r.TBNr},
                                               {"tbwoche", r.TBWoche},
                                               {"tbjahr", r.TBJahr}};
  for (const auto& [key, value] : werte)
    if (lower == QLatin1String(key))
      return TScriptValue(value);
  // Reached only by a name that stands in kRowVars but has no branch above.
  return TnoxBasisForm::GetUserVar(lower);
}

void TEinsatzForm::SetUserVar(const QString& name, const TScriptValue& value)
{
  // the row's values are read-only: the base window refuses everything but ok and handled
  TnoxBasisForm::SetUserVar(name.toLower(), value);
}

// ---- helpers -----------------------------------------------------------------------------------

bool TEinsatzForm::ListPageActive() const
{
  return fUi->PageControl->currentWidget() == fUi->ListePage;
}

void TEinsatzForm::FocusGrid()
{
  // On another page the focus stays where the user is working.
  if (ListPageActive())
    fUi->EinsatzGrid->setFocus();
}

int TEinsatzForm::Lookup(const QString& sql, const QVariantList& params) const
{
  return ExecSQLInt(sql, params);
}

void TEinsatzForm::Message(const QString& text) const
{
  noxFormServices().ShowMessage(text);
}
