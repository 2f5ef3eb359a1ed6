/*
 * Shows the engagements of a film or of one booking as a timeline of print copies. Button1Click
 * clears the old display and then, by filter mode, builds the query whose rows LoadDispoRows
 * reads, packs into DLL and passes to DrawDispoBook. Parameter carries weeks, start day and cell
 * size to both the drawing and the hit test of a double click. FClean tells whether the display is
 * empty, which decides about clearing and about building the legend. ControlsIgnoreChange mutes
 * the control handlers while code sets values, and fFrischInitialisiert and fInAnzeige keep
 * activations from repeating a display.
 */
#include "engagements/DispoBuchUnit.h"

#include "engagements/DispoBuchZeichnungUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PostItListUnit.h"
#include "shell/TBNumberUnit.h"

#include "ui_DispoBuchForm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

namespace {

const QString kDefaultsName = QStringLiteral("dispobuchdefaults.txt");
const QString kBreite = QStringLiteral("DispoBuchTageseinheitBreite");
const QString kHoehe = QStringLiteral("DispoBuchTageseinheitHoehe");
const QString kVorher = QStringLiteral("DispoBuchWochenVorher");
const QString kNachher = QStringLiteral("DispoBuchWochenNachher");
const QString kBezirk = QStringLiteral("DispoBuchBezirk");
const QString kFassung = QStringLiteral("DispoBuchFassung");
const QString kBearbeiter = QStringLiteral("DispoBuchBearbeiter");

// Ends with a line break, so a WHERE clause can be appended directly. TSpalten looks the columns
// up by name, so their order here is free, but a name it asks for must stay in the list.
const QString kSpalten =
    QStringLiteral("SELECT EinsatzID, FassungID, FassungText, BezirkID, Bezirk, OrtID, Ort, TerminVon, TerminBis, "
                   "Theater, TheaterID, TBNr, TBWoche, TBJahr, Notiz, BetreiberID, HausID, Haus, BearbeiterID, "
                   "Kopienummer, FilmID\nFROM qryEinsatz\n");

// The module actions the popup offers, in the program module's order.
const QStringList kModulAktionen = {
    QStringLiteral("EinsatzModulAction"),    QStringLiteral("FilmModulAction"),
    QStringLiteral("OrtModulAction"),        QStringLiteral("KonzernModulAction"),
    QStringLiteral("BetreiberModulAction"),  QStringLiteral("TheaterModulAction"),
    QStringLiteral("BoxofficeModuleAction"), QStringLiteral("StammdatenModulAction"),
    QStringLiteral("DispobuchmodulAction"),
};

// The positions of the entry's columns, looked up once per query.
struct TSpalten
{
  explicit TSpalten(const QSqlRecord& r)
  {
    // Walks through the int members in the order they are declared, so the name list and the
    // member list below must be changed together. TheaterID stands before Theater in both,
    // although the SELECT has them the other way round.
    int* ziel = &EinsatzID;
    for (const char* name : {"EinsatzID", "FassungID", "FassungText", "BezirkID", "Bezirk", "OrtID", "Ort", "TerminVon",
                             "TerminBis", "TheaterID", "Theater", "TBNr", "TBWoche", "TBJahr", "Notiz", "BetreiberID",
                             "HausID", "Haus", "BearbeiterID"})
      *ziel++ = r.indexOf(QLatin1String(name));
  }
  int EinsatzID, FassungID, FassungText, BezirkID, Bezirk, OrtID, Ort, TerminVon, TerminBis, TheaterID, Theater, TBNr,
      TBWoche, TBJahr, Notiz, BetreiberID, HausID, Haus, BearbeiterID;
};

Einsatz EinsatzAusZeile(const QSqlQuery& q, const TSpalten& s)
{
  Einsatz e;
  e.EinsatzID = q.value(s.EinsatzID).toInt();
  e.FassungID = q.value(s.FassungID).toInt();
  e.FassungText = q.value(s.FassungText).toString();
  e.BezirkID = q.value(s.BezirkID).toInt();
  e.Bezirk = q.value(s.Bezirk).toString();
  e.OrtID = q.value(s.OrtID).toInt();
  e.Ort = q.value(s.Ort).toString();
  e.TerminVon = q.value(s.TerminVon).toDate();
  e.TerminBis = q.value(s.TerminBis).toDate();
  e.TheaterID = q.value(s.TheaterID).toInt();
  e.Theater = q.value(s.Theater).toString();
  e.TBNr = q.value(s.TBNr).toInt();
  e.TBWoche = q.value(s.TBWoche).toInt();
  e.TBJahr = q.value(s.TBJahr).toInt();
  e.Notiz = q.value(s.Notiz).toString();
  e.BetreiberID = q.value(s.BetreiberID).toInt();
  e.HausID = q.value(s.HausID).toInt();
  e.Haus = q.value(s.Haus).toString();
  e.BearbeiterID = q.value(s.BearbeiterID).toInt();
  e.KopieNummer = 0;
  return e;
}

// A blank entry counts as missing: both an absent key and "DispoBuchWochenVorher=" give the
// substitute.
QString DefaultOder(const TDispoDefaults& defaults, const QString& name, const QString& ersatz)
{
  const QString wert = defaults.value(name).trimmed();
  return wert.isEmpty() ? ersatz : wert;
}

// The stored list key, or -1 for nothing selected when the entry is missing or no number. A stored
// 0 is kept as 0, because it is an entry of its own in some lists.
int ListenSchluessel(const TDispoDefaults& defaults, const QString& name)
{
  bool ok = false;
  const int key = defaults.value(name).trimmed().toInt(&ok);
  return ok ? key : -1;
}

} // namespace

// One shared set of callbacks for the whole program. The entry functions at the end test each
// callback before calling it, so one that was not set is no error.
TDispoBuchServices& DispoBuchServices()
{
  static TDispoBuchServices services;
  return services;
}

// ---- creation and lifetime ---------------------------------------------------------------------

TDispoBuchForm::TDispoBuchForm(QWidget* parent) : TnoxBasisForm(parent), fUi(std::make_unique<Ui::DispoBuchForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("DispoBuchForm"));
  setWindowTitle(QStringLiteral("DispoBuch"));
  // Closing the window destroys the form, and the destructor is what saves the layout.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowMinMaxButtonsHint);
  ScriptButton()->hide();
  // The lists are filled before ConnectControls, so filling them does not run the change handlers,
  // and the defaults are read before AfterShow can need them.
  PrepareLists();
  ReadDefaultsFile();
  ConnectControls();
  BuildPopupMenu();
  InitBasisForm();
}

TDispoBuchForm::~TDispoBuchForm()
{
  // The timeline holds pointers to the images in fZeichnung. Members are destroyed before the
  // child widgets, so without this the scroll box would outlive the images it points to.
  fUi->DispoScrollBox->SetImages(nullptr, nullptr);
  // Reads the controls, which still exist while the destructor's body runs.
  WriteDefaultsFile();
}

void TDispoBuchForm::PrepareLists()
{
  // mitID0 decides whether a record with id 0 is offered. The Fassung list leaves it out and gets
  // its own entry with key 0 below.
  const auto liste = [](TnoxComboBox* box, const QString& sql, bool mitID0) {
    box->SetListSQL(sql);
    box->SetIDName(QStringLiteral("ID"));
    box->SetDescriptionName(QStringLiteral("Bezeichnung"));
    box->SetShowNoSelection(false);
    box->SetShowID0(mitID0);
  };
  liste(fUi->FilmComboBox, QStringLiteral("select FilmID ID, Kurztitel Bezeichnung from Film order by Bezeichnung"),
        false);
  liste(fUi->BezirkComboBox, QStringLiteral("select BezirkID ID, Bezirk Bezeichnung from Bezirk order by Bezeichnung"),
        true);
  liste(fUi->FassungComboBox,
        QStringLiteral("select FassungID ID, Fassung Bezeichnung from qryFassung order by Bezeichnung"), false);
  liste(fUi->BearbeiterComboBox,
        QStringLiteral("select BearbeiterID ID, Bearbeiter Bezeichnung from Bearbeiter order by Bezeichnung"), true);
  RunStep([&] {
    for (TnoxComboBox* box : {fUi->FilmComboBox, fUi->BezirkComboBox, fUi->FassungComboBox, fUi->BearbeiterComboBox})
      box->FillList();
    // Added after the lists are filled. Its key 0 means no restriction in AnzeigenFilterung, just
    // as -1 does for an empty selection.
    fUi->FassungComboBox->insertItem(0, QStringLiteral("<ohne Auswahl>"), 0);
    fUi->FassungComboBox->setCurrentIndex(-1);
  });
}

void TDispoBuchForm::ConnectControls()
{
  // The list index is cast straight to the mode, and SetFilterModus casts it back, so the entries
  // of the combo box must stand in the order of eDispoFilterMode.
  connect(fUi->FilterModusComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!ControlsIgnoreChange && index >= 0)
      SetFilterModus(static_cast<eDispoFilterMode>(index));
  });
  // A changed list only stores its key and marks the display as not clean. Nothing is queried
  // until the next display, which then clears first.
  const auto merken = [this](TnoxComboBox* box, void (TDispoBuchForm::*setter)(int)) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, setter] {
      if (ControlsIgnoreChange)
        return;
      (this->*setter)(box->ItemKey());
      FClean = false;
    });
  };
  merken(fUi->FilmComboBox, &TDispoBuchForm::SetFilmID);
  merken(fUi->BezirkComboBox, &TDispoBuchForm::SetBezirkID);
  merken(fUi->FassungComboBox, &TDispoBuchForm::SetFassungID);
  merken(fUi->BearbeiterComboBox, &TDispoBuchForm::SetBearbeiterID);
  for (QSpinBox* wochen : {fUi->WochenVorherSpinBox, fUi->WochenNachherSpinBox})
    connect(wochen, &QSpinBox::valueChanged, this, [this] {
      if (!ControlsIgnoreChange)
        FClean = false;
    });
  connect(fUi->AnzeigenButton, &QPushButton::clicked, this, &TDispoBuchForm::Button1Click);
  connect(fUi->HeuteButton, &QPushButton::clicked, this, &TDispoBuchForm::HeuteButtonClick);
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QWidget::close);
  connect(fUi->HorizontalZoomBar, &QScrollBar::valueChanged, this, [this] { ZoomBarChange(true); });
  connect(fUi->VertikalZoomBar, &QScrollBar::valueChanged, this, [this] { ZoomBarChange(false); });
  fUi->DispoScrollBox->OnBodyDoubleClick = [this](int x, int y) { BodyDoubleClick(x, y); };
}

void TDispoBuchForm::BuildPopupMenu()
{
  fPopupMenu = new QMenu(this);
  fPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  fModuleMenu = fPopupMenu->addMenu(QStringLiteral("Module"));
  fModuleMenu->setObjectName(QStringLiteral("ModuleMenu"));
  // Filled anew at each opening, because the main window's actions are looked up by object name at
  // that moment. The outer loop over the names sets the order, and a name without an action is
  // left out. The menu does not own these actions, so clear() takes them out without deleting
  // them.
  connect(fModuleMenu, &QMenu::aboutToShow, this, [this] {
    fModuleMenu->clear();
    const QList<QAction*> aktionen = noxMainWindowServices().ActionList();
    for (const QString& name : kModulAktionen)
      for (QAction* action : aktionen)
        if (action->objectName() == name)
          fModuleMenu->addAction(action);
  });
  fPopupMenu->addSeparator();
  fPoestlisAction = fPopupMenu->addAction(QStringLiteral("Pöstlis an/aus"));
  fPoestlisAction->setObjectName(QStringLiteral("PoestlisAction"));
  fPoestlisAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
  fPoestlisAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Adds the action to the form as well as to the popup, so the shortcut works while the form or
  // one of its children has the focus and the menu is closed.
  addAction(fPoestlisAction);
  connect(fPoestlisAction, &QAction::triggered, this, &TDispoBuchForm::PoestlisActionExecute);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { fPopupMenu->popup(mapToGlobal(pos)); });
}

void TDispoBuchForm::PoestlisActionExecute()
{
  // The main window is activated first and this form second, so that the focus ends on the
  // timeline again after the panels were toggled.
  noxFormServices().ToggleInfoPanels();
  if (QWidget* main = noxMainWindowServices().MainForm())
    main->activateWindow();
  activateWindow();
  fUi->DispoScrollBox->setFocus();
}

// ---- defaults file -----------------------------------------------------------------------------

QString TDispoBuchForm::DefaultsFilename()
{
  return QDir(GetUserDataFolder()).filePath(kDefaultsName);
}

void TDispoBuchForm::ReadDefaultsFile()
{
  // The file in the user's folder wins; the one in the current folder is only a fallback for
  // reading. WriteDefaultsFile writes to the user's folder, so once that has succeeded the
  // fallback is no longer used.
  const QString datei = DefaultsFilename();
  if (QFileInfo::exists(datei))
    Defaults = LoadDispoDefaults(datei);
  else if (QFileInfo::exists(QDir::current().filePath(kDefaultsName)))
    Defaults = LoadDispoDefaults(QDir::current().filePath(kDefaultsName));
}

void TDispoBuchForm::WriteDefaultsFile()
{
  // Only these keys are replaced; other entries that were loaded from the file stay in Defaults
  // and are written back with them. The film is not saved.
  Defaults.insert(kBreite, fUi->ZellbreiteEdit->text());
  Defaults.insert(kHoehe, fUi->ZellhoeheEdit->text());
  Defaults.insert(kVorher, QString::number(fUi->WochenVorherSpinBox->value()));
  Defaults.insert(kNachher, QString::number(fUi->WochenNachherSpinBox->value()));
  Defaults.insert(kBezirk, QString::number(fUi->BezirkComboBox->ItemKey()));
  Defaults.insert(kFassung, QString::number(fUi->FassungComboBox->ItemKey()));
  Defaults.insert(kBearbeiter, QString::number(fUi->BearbeiterComboBox->ItemKey()));
  // a folder that cannot be written only loses the user's layout, never data
  QDir().mkpath(QFileInfo(DefaultsFilename()).absolutePath());
  SaveDispoDefaults(DefaultsFilename(), Defaults);
}

// ---- properties --------------------------------------------------------------------------------

void TDispoBuchForm::SetFilmID(int value)
{
  // Like the setters that follow, this only stores the value. It neither moves the combo box nor
  // reloads the book; AfterShow and Button1Click pick the value up.
  if (value != FFilmID)
    FFilmID = value;
}

void TDispoBuchForm::SetSpieldatum(const QDate& value)
{
  if (value != FSpieldatum)
    FSpieldatum = value;
}

void TDispoBuchForm::SetEinsatzID(int value)
{
  if (value != FEinsatzID)
    FEinsatzID = value;
}

void TDispoBuchForm::SetBezirkID(int value)
{
  if (value != FBezirkID)
    FBezirkID = value;
}

void TDispoBuchForm::SetFassungID(int value)
{
  if (value != FFassungID)
    FFassungID = value;
}

void TDispoBuchForm::SetBearbeiterID(int value)
{
  if (value != FBearbeiterID)
    FBearbeiterID = value;
}

void TDispoBuchForm::SetExternalTBNr(const QString& value)
{
  // Puts the text into the edit field as well, which is where AnzeigenTBNummer reads the number
  // from.
  FExternalTBNr = value;
  fUi->TBNrEdit->setText(value);
}

void TDispoBuchForm::SetFilterModus(eDispoFilterMode value)
{
  // Setting the combo box below fires its change signal. The flag makes that nested call end here,
  // and it also means that a call made while controls are being set has no effect.
  if (ControlsIgnoreChange)
    return;
  FFilterModus = value;
  const bool filterung = value == dfmFilterung;
  for (QWidget* w : {static_cast<QWidget*>(fUi->FilmComboBox), static_cast<QWidget*>(fUi->BezirkComboBox),
                     static_cast<QWidget*>(fUi->FassungComboBox), static_cast<QWidget*>(fUi->BearbeiterComboBox),
                     static_cast<QWidget*>(fUi->FilterdetailsGroupBox)})
    w->setEnabled(filterung);
  fUi->TBNrEdit->setEnabled(!filterung);
  const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
  fUi->FilterModusComboBox->setCurrentIndex(static_cast<int>(value));
}

// ---- initialisation ----------------------------------------------------------------------------

void TDispoBuchForm::AfterShow()
{
  {
    // All controls are set with their handlers muted, so none of them stores a half-set state or
    // starts a redraw. The block ends before Button1Click and SetFilterModus, which need the flag
    // to be off again.
    const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
    if (FFilmID > 0)
      fUi->FilmComboBox->SetItemKey(FFilmID);
    for (TnoxComboBox* box : {fUi->BezirkComboBox, fUi->FassungComboBox, fUi->BearbeiterComboBox})
      box->setCurrentIndex(-1);
    TSpielwocheSelectionFrame* picker = fUi->SpielwocheSelectionFrame;
    // Without a date the picker starts at the server's day, not the workstation's.
    picker->SetInitialDate(FSpieldatum.isValid() ? FSpieldatum : GetServerDate());
    picker->SetStartOffset(-1);
    picker->SetLandID(1);
    // Defaults is read once in the constructor and written in the destructor. Each pass through
    // here therefore restores the layout the form was opened with and drops what was set in
    // between.
    fUi->ZellbreiteEdit->setText(DefaultOder(Defaults, kBreite, QStringLiteral("20")));
    fUi->ZellhoeheEdit->setText(DefaultOder(Defaults, kHoehe, QStringLiteral("20")));
    fUi->WochenVorherSpinBox->setValue(DefaultOder(Defaults, kVorher, QStringLiteral("1")).toInt());
    fUi->WochenNachherSpinBox->setValue(DefaultOder(Defaults, kNachher, QStringLiteral("2")).toInt());
    fUi->BezirkComboBox->SetItemKey(ListenSchluessel(Defaults, kBezirk));
    fUi->FassungComboBox->SetItemKey(ListenSchluessel(Defaults, kFassung));
    fUi->BearbeiterComboBox->SetItemKey(ListenSchluessel(Defaults, kBearbeiter));
    // The handlers are muted, so the keys the lists really accepted are carried into the filter
    // members by hand.
    SetBezirkID(fUi->BezirkComboBox->ItemKey());
    SetFassungID(fUi->FassungComboBox->ItemKey());
    SetBearbeiterID(fUi->BearbeiterComboBox->ItemKey());
    fUi->HorizontalZoomBar->setValue(fUi->ZellbreiteEdit->text().toInt());
    fUi->VertikalZoomBar->setValue(fUi->ZellhoeheEdit->text().toInt());
  }
  // Only a given date starts a display by itself; without one the user has to press the button.
  if (FSpieldatum.isValid())
    Button1Click();
  fUi->DispoScrollBox->setFocus();
  const eDispoFilterMode modus = FFilterModus;
  // Assigns the same mode again for its side effect: it enables and disables the controls to match
  // and sets the mode list.
  SetFilterModus(modus);
  // The activation that follows showing the form would run all this a second time; the flag lets
  // Aktivierung skip it once.
  fFrischInitialisiert = true;
}

void TDispoBuchForm::HeuteButtonClick()
{
  // With the date cleared, AfterShow falls back to the server's day and does not start a display.
  SetSpieldatum(QDate());
  AfterShow();
}

// Every activation returns the lists to the saved defaults and repeats a dated display. Inside the
// main window the frame's activation counts, on its own the window's.
void TDispoBuchForm::Aktivierung()
{
  // The flag is used up by one activation; the one after it runs AfterShow again.
  if (fFrischInitialisiert) {
    fFrischInitialisiert = false;
    return;
  }
  // A message shown during a display can take the activation away and give it back. Without this
  // check the display would start again inside itself.
  if (!fInAnzeige)
    AfterShow();
}

void TDispoBuchForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // The frame is known only once the form sits in it, so the connection is made on showing. Show
  // events can repeat; the flag keeps Aktivierung from being connected twice.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && !fAktivierungVerbunden) {
    fAktivierungVerbunden = true;
    connect(frame, &QMdiSubWindow::aboutToActivate, this, &TDispoBuchForm::Aktivierung);
  }
}

bool TDispoBuchForm::event(QEvent* event)
{
  // Qt sends this event to child widgets too. Inside the main window isWindow() is false, and only
  // the frame's signal counts.
  if (event->type() == QEvent::WindowActivate && isWindow())
    Aktivierung();
  return TnoxBasisForm::event(event);
}

// ---- display -----------------------------------------------------------------------------------

void TDispoBuchForm::Button1Click()
{
  // Set back when the method ends, also after an error.
  const QScopedValueRollback<bool> anzeige(fInAnzeige, true);
  ClearDisplay();
  RunStep([&] {
    if (FFilterModus == dfmFilterung)
      AnzeigenFilterung();
    else
      AnzeigenTBNummer();
  });
  // An activation that arrives only after the display, for instance when a message box has closed,
  // must not repeat it.
  fFrischInitialisiert = true;
}

void TDispoBuchForm::WochenLesen()
{
  Parameter.WochenVorher = fUi->WochenVorherSpinBox->value();
  Parameter.WochenNachher = fUi->WochenNachherSpinBox->value();
  // The reference week itself is the extra one: 1 week before and 2 after give 4 weeks and 28
  // days.
  AnzahlDispoWochen = Parameter.WochenVorher + Parameter.WochenNachher + 1;
  Parameter.AnzahlDispoTage = 7 * AnzahlDispoWochen;
}

void TDispoBuchForm::AnzeigenFilterung()
{
  WochenLesen();
  if (FFilmID <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte Film auswählen"));
    return;
  }
  // The window starts WochenVorher weeks before the chosen week, and its end is exclusive. With 1
  // week before and 2 after, counted from the chosen day 0, it runs from day -7 up to but not
  // including day 21: an engagement ending on day 20 is found, one ending on day 21 is not. One
  // that only partly lies inside is left out.
  const QDate start = fUi->SpielwocheSelectionFrame->NormDate().addDays(-7 * Parameter.WochenVorher);
  Parameter.Tageoffset = start;
  const QDate ende = start.addDays(7 * AnzahlDispoWochen);
  if (TPostItList* panels = TPostItList::Current())
    panels->SetFilmID(FFilmID);
  QString sql = kSpalten + QStringLiteral("WHERE FilmID = ?\n AND TerminVon >= ?\n AND TerminBis < ?\n");
  QVariantList params{FFilmID, start, ende};
  // A list with nothing selected gives -1 and "<ohne Auswahl>" gives 0: neither narrows the rows.
  const auto bedingung = [&](const char* spalte, int key) {
    if (key <= 0)
      return;
    // The placeholder and its value are added together, so params keeps the order of the question
    // marks.
    sql += QStringLiteral(" AND %1 = ?\n").arg(QLatin1String(spalte));
    params.append(key);
  };
  bedingung("BezirkID", FBezirkID);
  bedingung("BearbeiterID", FBearbeiterID);
  bedingung("FassungID", FFassungID);
  // TBNr stands before TerminVon so that the weeks of a booking follow one another. The packing
  // cuts a new row wherever the number changes, so with another order one booking could be split
  // over several rows.
  sql += QStringLiteral(" AND (TBStatusNeu > 0)\n ORDER BY Bezirk, FassungID, BearbeiterID, TBNr, TerminVon, Ort, "
                        "Theater, Haus");
  LoadDispoRows(sql, params, false);
}

void TDispoBuchForm::AnzeigenTBNummer()
{
  // The week in the entered number is not used: number and year bring all weeks of the booking.
  // Unlike the filter, this query sets no condition on the booking state.
  TTBSearch suche;
  ParseTBSearchText(fUi->TBNrEdit->text().trimmed(), suche);
  // in date order, as the film's rows come: the weeks of a row follow one another
  LoadDispoRows(kSpalten + QStringLiteral("WHERE TBNr = ? AND TBJahr = ? ORDER BY TerminVon, Ort, Theater, Haus"),
                {suche.TBNr, suche.TBJahr}, true);
}

void TDispoBuchForm::LoadDispoRows(const QString& sql, const QVariantList& params, bool buchung)
{
  QList<Einsatz> el;
  QSqlQuery query = noxGlobals->Run(sql, params);
  const TSpalten spalten(query.record());
  while (query.next())
    el.append(EinsatzAusZeile(query, spalten));
  // The members are still empty from ClearDisplay, so the timeline stays blank after the message.
  if (el.isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Keine Einsätze gefunden"));
    return;
  }
  TDispoPackung packung = DispoBuchPacken(el);
  // Only a booking called up with a reference week moves the weeks; a film's display keeps those
  // from the spin boxes. The first entry is enough to find the film.
  if (buchung && FExternalSpielwoche.isValid())
    ReferenzwocheUebernehmen(packung, el.first());
  // The members are replaced only once packing and reference week have succeeded, just before the
  // drawing reads DLL.
  EL = el;
  ELL = std::move(packung.ELL);
  DLL = std::move(packung.DLL);
  DrawDispoBook();
}

void TDispoBuchForm::ReferenzwocheUebernehmen(const TDispoPackung& packung, const Einsatz& erster)
{
  // With the first week on day 0, the reference on day 14 and the last week on day 35 this gives 2
  // weeks before and 3 after, so 6 weeks and 42 days from day 0. A reference outside the booking
  // makes one count negative: reference day -7 and last week on day 14 give -1 and 3, and the sum
  // plus one is still the booking's 3 weeks.
  const TDispoWochen wochen =
      DispoWochenUmReferenz(packung.ErsterTerminVon, packung.LetzterTerminBis, FExternalSpielwoche);
  {
    const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
    fUi->WochenVorherSpinBox->setValue(wochen.WochenVorher);
    fUi->WochenNachherSpinBox->setValue(wochen.WochenNachher);
    fUi->SpielwocheSelectionFrame->SetInitialDate(FExternalSpielwoche);
  }
  // the spin boxes keep at least one week; the drawing follows the booking's own weeks
  Parameter.WochenVorher = wochen.WochenVorher;
  Parameter.WochenNachher = wochen.WochenNachher;
  AnzahlDispoWochen = Parameter.WochenVorher + Parameter.WochenNachher + 1;
  Parameter.AnzahlDispoTage = 7 * AnzahlDispoWochen;
  Parameter.Tageoffset = wochen.Tageoffset;
  // EinsatzAusZeile does not take over the film, so it is read by the entry's id.
  const int filmID = ExecSQLInt(QStringLiteral("SELECT FilmID FROM Einsatz WHERE EinsatzID = ?"), {erster.EinsatzID});
  const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
  fUi->FilmComboBox->SetItemKey(filmID);
  // Set directly, because the combo box handler is muted here. A later switch to the filter then
  // starts with the booking's film.
  FFilmID = filmID;
}

// ---- drawing -----------------------------------------------------------------------------------

void TDispoBuchForm::ClearDisplay()
{
  // Nothing was drawn or changed since the last clearing, so there is nothing to remove.
  if (FClean)
    return;
  fUi->DetailMemo->clear();
  fUi->DispoScrollBox->horizontalScrollBar()->setValue(0);
  fUi->DispoScrollBox->verticalScrollBar()->setValue(0);
  EL.clear();
  ELL.clear();
  DLL.clear();
  // the images stay allocated for the next drawing; the timeline shows nothing meanwhile
  fUi->DispoScrollBox->SetImages(nullptr, nullptr);
  // The labels are deleted before the lists forget them. BuildLegends adds new ones without
  // looking for old ones, so leftovers would lie underneath.
  qDeleteAll(LegendLabels);
  LegendLabels.clear();
  qDeleteAll(LegendSwatches);
  LegendSwatches.clear();
  FClean = true;
  // Lets the emptied display be painted before the query blocks the window. Clicks and keys are
  // held back, so the user cannot start a second display from here; the row lists are already
  // empty for whatever else runs.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDispoBuchForm::DrawDispoBook()
{
  for (QLineEdit* edit : {fUi->ZellbreiteEdit, fUi->ZellhoeheEdit})
    if (edit->text().trimmed().isEmpty())
      edit->setText(QStringLiteral("20"));
  // Text that is no number reads as 0 and is raised to 1, so a cell has at least one pixel.
  Parameter.Zellbreite = std::max(1, fUi->ZellbreiteEdit->text().toInt());
  Parameter.Zellhoehe = std::max(1, fUi->ZellhoeheEdit->text().toInt());
  if (!fZeichnung)
    fZeichnung = std::make_unique<TDispoZeichnung>();
  ::DrawDispoBook(DLL, Parameter, *fZeichnung);
  if (fZeichnung->ZellhoeheVerringert) {
    // The drawing had to use lower cells than asked for. The real height goes back into Parameter,
    // because BodyDoubleClick finds the row from it; with the old height a click would hit the
    // wrong one.
    Parameter.Zellhoehe = fZeichnung->Zellhoehe;
    const QScopedValueRollback<bool> ignorieren(ControlsIgnoreChange, true);
    fUi->ZellhoeheEdit->setText(QString::number(Parameter.Zellhoehe));
    noxFormServices().ShowMessage(kDispoZuGross);
  }
  // Hands over pointers, not copies: the images stay in fZeichnung, which must live as long as the
  // timeline shows them.
  fUi->DispoScrollBox->SetImages(&fZeichnung->Body, &fZeichnung->Header);
  // True after ClearDisplay, when the old legend is gone. A redraw by zoom arrives with FClean
  // false and keeps the existing legend, since the rows are the same.
  if (FClean)
    BuildLegends();
  // a drawn book is no longer clean: the next display clears it (and its legend) first
  FClean = false;
  ScrollToReferenceWeek();
}

void TDispoBuchForm::BuildLegends()
{
  const auto bauen = [this](QWidget* box, const QList<TDispoLegendenEintrag>& eintraege) {
    for (qsizetype i = 0; i < eintraege.size(); ++i) {
      // Four entries per column, filled from top to bottom. Entry 5 comes to column 1, row 1: its
      // swatch at x 140, y 34 and its label at x 162.
      const int spalte = static_cast<int>(i / 4);
      const int zeile = static_cast<int>(i % 4);
      auto* swatch = new QLabel(box);
      swatch->setAutoFillBackground(true);
      QPalette palette = swatch->palette();
      palette.setColor(QPalette::Window, eintraege[i].Farbe);
      swatch->setPalette(palette);
      swatch->setGeometry(spalte * 130 + 10, zeile * 14 + 20, 20, 14);
      swatch->show();
      auto* label = new QLabel(eintraege[i].Text, box);
      label->setGeometry(spalte * 130 + 32, zeile * 14 + 20, 100, 14);
      label->show();
      LegendSwatches.append(swatch);
      LegendLabels.append(label);
    }
    // Rounds up to whole columns: 9 entries need 3 columns and 400 pixels. Up to 8 entries fit
    // into the minimum of 270.
    box->setMinimumWidth(std::max(270, static_cast<int>((eintraege.size() + 3) / 4) * 130 + 10));
  };
  bauen(fUi->BezirkLegendeGroupBox, fZeichnung->Bezirke);
  bauen(fUi->FassungLegendeGroupBox, fZeichnung->Fassungen);
}

void TDispoBuchForm::ScrollToReferenceWeek()
{
  const int halb = fUi->DispoScrollBox->viewport()->width() / 2;
  // Aims to put the start of the reference week in the middle of the view. With 10 weeks before,
  // cells of 20 and a view of 400 pixels the week starts at 1400, so the bar goes to 1200.
  const int ziel = 7 * Parameter.WochenVorher * Parameter.Zellbreite - halb;
  // Scrolls only if the week starts more than a view's width from the left edge. With 2 weeks
  // before it starts at 280, the target is 80 and not above 200, so the book stays at its
  // beginning.
  if (ziel > halb)
    fUi->DispoScrollBox->horizontalScrollBar()->setValue(ziel);
}

void TDispoBuchForm::ZoomBarChange(bool horizontal)
{
  if (ControlsIgnoreChange)
    return;
  QLineEdit* edit = horizontal ? fUi->ZellbreiteEdit : fUi->ZellhoeheEdit;
  const int wert = (horizontal ? fUi->HorizontalZoomBar : fUi->VertikalZoomBar)->value();
  // The bar already agrees with the field, so a redraw would change nothing.
  if (edit->text().toInt() == wert)
    return;
  edit->setText(QString::number(wert));
  // Must come before the drawing, which would otherwise build a legend when FClean is still set.
  FClean = false;
  // Draws the packed rows again in the new size, without a query or a new packing. With no rows
  // only the new size is kept for the next display.
  if (!DLL.isEmpty())
    DrawDispoBook();
}

// ---- details -----------------------------------------------------------------------------------

void TDispoBuchForm::BodyDoubleClick(int x, int y)
{
  fUi->DetailMemo->clear();
  int zeile = 0;
  // Looks the point up with the cell size and start day of the last drawing. The memo was cleared
  // before, so a click beside an entry leaves it empty.
  const Einsatz* e = DispoEinsatzAn(DLL, Parameter, x, y, &zeile);
  if (!e)
    return;
  if (TPostItList* panels = TPostItList::Current()) {
    panels->SetTheaterID(e->TheaterID);
    panels->SetBetreiberID(e->BetreiberID);
    panels->SetHausID(e->HausID);
    panels->SetOrtID(e->OrtID);
  }
  const QString tb = QStringLiteral("%1-%2-%3").arg(e->TBNr).arg(e->TBWoche).arg(e->TBJahr);
  const QString format = QStringLiteral("dd.MM.yyyy");
  // Rows count from 0, copies from 1. The three names are put in by one arg() call, so a percent
  // sign in a name is not taken for a placeholder; the note is appended with + and is not searched
  // either.
  fUi->DetailMemo->setPlainText(QStringLiteral("Kopie: %1: %2 %3 %4\n").arg(zeile + 1).arg(e->Ort, e->Theater, e->Haus)
                                + QStringLiteral("TB: ") + tb + QLatin1Char('\n') + QStringLiteral("Spieldatum: ")
                                + e->TerminVon.toString(format) + QStringLiteral(" - ") + e->TerminBis.toString(format)
                                + QLatin1Char('\n') + QStringLiteral("Notiz: ") + e->Notiz);
  // The same number-week-year text goes to the clipboard, replacing what was there.
  QGuiApplication::clipboard()->setText(tb);
}

// ---- access for the tests and the bench ---------------------------------------------------------

Ui::DispoBuchForm* TDispoBuchForm::Formular() const
{
  return fUi.get();
}

const TDispoZeichnung* TDispoBuchForm::Zeichnung() const
{
  return fZeichnung.get();
}

// ---- entries -----------------------------------------------------------------------------------

void ShowDispoBuchFuerEinsatz(const QDate& referenzSpielwoche, const QString& tbNrText)
{
  // the program module creates, places and fronts the one dispo book
  if (!DispoBuchServices().FensterZeigen) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return;
  }
  // No window means there is nothing to show, and the call ends without a message.
  TDispoBuchForm* form = DispoBuchServices().FensterZeigen();
  if (!form)
    return;
  // Week, number and mode have to be set before the display starts: Button1Click chooses the query
  // by mode, and the week decides how the booking is placed.
  form->SetExternalSpielwoche(referenzSpielwoche);
  form->SetExternalTBNr(tbNrText);
  form->SetFilterModus(dfmTBNummer);
  form->Button1Click();
}

void DispoBuchModulOeffnen(TDispoBuchForm* form)
{
  // Film and day are handed over first, because AfterShow puts them into the controls and starts a
  // display at once if the day is valid. The form must not be null.
  if (DispoBuchServices().AktuellerFilm)
    form->SetFilmID(DispoBuchServices().AktuellerFilm());
  if (DispoBuchServices().AktuellesSpieldatum)
    form->SetSpieldatum(DispoBuchServices().AktuellesSpieldatum());
  form->AfterShow();
}
