/*
 * Runs the main window: it builds menus and buttons, carries the start-up from the settings check
 * and the login to the ready window, and takes the session down on closing. The constructor
 * creates the session object and publishes it as noxGlobals; the first showEvent then queues
 * FormShow, which runs RunStartup once. The program module arrives through SetProgram, and its
 * actions drive menus, module buttons and navigation tiles. A silent run takes the same path up to
 * the report templates, then imports one file and ends through EndSilentRun with an exit code.
 * Only a start-up that reaches its end sets fSessionRunning, and only then does closing disconnect
 * and store the settings.
 */
#include "app/MainFormUnit.h"

#include "app/BenutzerUnit.h"
#include "app/InfoForm.h"
#include "app/LoginUnit.h"
#include "app/PasswortAendernFormUnit.h"
#include "app/SilentModeUnit.h"
#include "app/VersionsInfoForm.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TPopupMenuForm.h"
#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuItem.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/log/Logging.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ScriptViewerUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/VerleihDataUnit.h"

#include "framework/util/noxKunden.h"
#include "ui_MainForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace {

// The internal report templates into the local cache, once after login; a failure is logged and
// the start goes on (the print dialogs refresh the templates they use).
void DownloadReportTemplates()
{
  TnoxGlobals& session = *noxGlobals;
  // The service is a callable that may be unset. That case is logged and is no reason to stop the
  // start-up.
  const auto& download = noxReportServices().DownloadInternalReportTemplates;
  if (!download) {
    session.ZRLog().append(QStringLiteral("Das Herunterladen der Report-Vorlagen ist noch nicht verfügbar."));
    return;
  }
  // An exception leaving here would land in RunStartup's handler, which ends the program. Catching
  // it keeps a template problem from costing the user the whole session.
  try {
    download();
  } catch (const std::exception& error) {
    session.ZRLog().append(QStringLiteral("Die Report-Vorlagen konnten nicht geladen werden: ")
                           + QString::fromUtf8(error.what()));
  }
}

// Shared by the first line of the log and its closing lines. Without an AM/PM mark Qt's "hh"
// counts 00 to 23.
const QString kLogTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
// Serves twice: as the session's silent_command and as the name of the folder below "Service" that
// holds one subfolder for each run.
const QString kSilentCommand = QStringLiteral("boxofficeimport");
const QString kEventSource = QStringLiteral("Mirandol");

const QString kRegionalMessage = QStringLiteral(
    "Umwandlung von Datums - und Zahlenformaten nicht möglich.\r\n\r\nBitte überprüfen Sie die Regionseinstellungen "
    "Ihrer Windowsinstallation unter \r\n\"Systemsteuerung/Zeit und Region/Region/Datums-, Uhrzeit- oder "
    "Zahlenformat ändern\"\r\n\r\nWenden Sie sich im Zweifelsfall an Ihren Systemadministrator.\r\n\r\nDas Programm "
    "wird beendet.");
// The event log gets this one-line form, while kRegionalMessage with its line breaks goes through
// ShowMessageOrLog.
const QString kRegionalEvent = QStringLiteral("Falsche Regionseinstellungen Ihrer Windowsinstallation: Umwandlung von "
                                              "Datums - und Zahlenformaten nicht möglich.");

// The list windows' tool bars that other windows reach by name.
const QStringList kListToolBars = {QStringLiteral("EinsatzToolBar"),      QStringLiteral("FilmToolBar"),
                                   QStringLiteral("OrtToolBar"),          QStringLiteral("KonzernToolBar"),
                                   QStringLiteral("BoxofficeToolBar"),    QStringLiteral("StammdatenToolBar"),
                                   QStringLiteral("QueryExecutorToolBar")};

// The entries whose handlers this window has; every other one waits for its function.
const QStringList kBuiltEntries = {
    QStringLiteral("MenuBeenden"),
    QStringLiteral("PasswortAendernMenu"),
    QStringLiteral("NeuenBenutzeranlegenMenu"),
    QStringLiteral("AutoSuchmodusMenu"),
    QStringLiteral("EnterMenu"),
    QStringLiteral("FilterProlongationMenu"),
    QStringLiteral("InternePDFAnzeigeMenu"),
    QStringLiteral("Symbolleisteeingeblendet1"),
    QStringLiteral("AutoProlongationMenu"),
    QStringLiteral("Mirandolzentrieren1"),
    QStringLiteral("Mirandollinksausrichten1"),
    QStringLiteral("GespeicherteFensteerpositionenzurcksetzen1"),
    QStringLiteral("ProgrammInfoMenu"),
    QStringLiteral("Wasistneu1"),
    QStringLiteral("KonfigurierenMenu"),
    QStringLiteral("KonfigurationSpeichernMenu"),
    QStringLiteral("KonfigurationLadenMenu"),
    QStringLiteral("AlleAnordnenMenu"),
    QStringLiteral("AlleSkripteAnzeigenMenu"),
    QStringLiteral("MailSupportMenu"),
};

// The entries whose window or dialog joins through the program module's registry, under the
// entry's own name.
const QStringList kRegisteredEntries = {QStringLiteral("DB2XMLExportMenu"), QStringLiteral("SuchenMenu"),
                                        QStringLiteral("QuibrantAbschluesseMenu")};

// The program module's actions in the "Modul" and "Drucken" menus, in their order ("" a separator).
const char* const kModulMenuActions[] = {"EinsatzModulAction",
                                         "FilmModulAction",
                                         "OrtModulAction",
                                         "KonzernModulAction",
                                         "BetreiberModulAction",
                                         "TheaterModulAction",
                                         "BoxofficeModuleAction",
                                         "StammdatenModulAction",
                                         "DispobuchmodulAction",
                                         "FibuModulAction",
                                         "ZahlungseingangModulAction",
                                         "DispochefAction",
                                         "ReklameversandModulAction",
                                         "KontaktModulAction",
                                         "RADOModulAction",
                                         "KDMAction",
                                         "RechnungModulAction",
                                         "QueryExecutorModulAction",
                                         "ProtokollModulAction"};
// BindProgramActions puts these ahead of DruckvorlagenSeparator, so the entries the form itself
// has in the menu keep their place.
const char* const kDruckenMenuActions[] = {"OffenePostenDruckenAction",
                                           "OffenePostenBuHAction",
                                           "AbrechnungenBuHAction",
                                           "LizAgenturAction",
                                           "FibuExportBuHAction",
                                           "",
                                           "MahnungDruckenAction",
                                           "MonatsauswertungDruckenAction",
                                           "FFAMeldungAction",
                                           "WeeklyBillingsAction",
                                           "",
                                           "VersandlisteDruckenAction",
                                           "RuecklauflisteDruckenAction",
                                           "EinsatzlisteDruckenAction",
                                           "VPFListeAction",
                                           "TrailerlisteDruckenAction",
                                           "ReklamelisteDruckenAction",
                                           "LastschriftDruckenAction",
                                           "LastschriftV2DruckenAction"};

// The lines of the navigation popup's module tile and the actions behind them.
const QList<QPair<const char*, const char*>> kModulTileActions = {{"Theater", "TheaterModulAction"},
                                                                  {"Einsätze", "EinsatzModulAction"},
                                                                  {"Filme", "FilmModulAction"},
                                                                  {"Orte", "OrtModulAction"},
                                                                  {"Konzerne", "KonzernModulAction"},
                                                                  {"Betreiber", "BetreiberModulAction"},
                                                                  {"Boxoffice", "BoxofficeModuleAction"},
                                                                  {"Stammdaten", "StammdatenModulAction"},
                                                                  {"Dispobuch", "DispobuchmodulAction"},
                                                                  {"Buchhaltung", "FibuModulAction"},
                                                                  {"Zahlungseingang", "ZahlungseingangModulAction"},
                                                                  {"Reklameversand", "ReklameversandModulAction"},
                                                                  {"Kontakt", "KontaktModulAction"},
                                                                  {"KDM", "KDMAction"},
                                                                  {"RADO", "RADOModulAction"},
                                                                  {"e-Transfer", "eTransferModulAction"}};

const QString kKeineAdresse = QStringLiteral("Für diesen Eintrag ist keine Adresse eingestellt.");

// The module buttons, their actions and the short captions the start-up gives them (none: the
// action's caption).
struct TModuleButton
{
  // Object name of a tool button in Panel1. A row whose button is not found there is skipped.
  const char* Button;
  // The name the program module knows the action by, looked up again in each place that uses the
  // table.
  const char* Action;
  // UTF-8 text, or null to show the action's own text, as the KDM row does.
  const char* Caption;
};
// One table for both SetModuleButtonCaptions, which labels the buttons, and BindModuleButtons,
// which wires them. A new button needs only a row here and its widget in the form.
const TModuleButton kModuleButtons[] = {
    {"EinsatzButton", "EinsatzModulAction", "TB"},
    {"FilmButton", "FilmModulAction", "Fi"},
    {"OrtButton", "OrtModulAction", "Ort"},
    {"KonzernButton", "KonzernModulAction", "Kon"},
    {"BetreiberButton", "BetreiberModulAction", "Be"},
    {"TheaterButton", "TheaterModulAction", "The"},
    {"BoxofficeButton", "BoxofficeModuleAction", "Box"},
    {"DispobuchButton", "DispobuchmodulAction", "Dsp"},
    {"StammdatenButton", "StammdatenModulAction", "Stm"},
    {"BuchhaltungButton", "FibuModulAction", "BuH"},
    {"ZahlungseingangButton", "ZahlungseingangModulAction", "ZE"},
    {"ReklameversandButton", "ReklameversandModulAction", "Re"},
    {"KontaktButton", "KontaktModulAction", "Ktk"},
    {"XMLButton", "RADOModulAction", "RADO"},
    {"eTransferButton", "eTransferModulAction", "eTra"},
    {"RechnungButton", "RechnungModulAction", "Rn"},
    {"FavoritenButton", "FavoritenModulAction", "Fav"},
    {"KDMButton", "KDMAction", nullptr},
};

// The starting state of an entry, not a final one: SetAvailable or the start-up's menu rules can
// enable the action later.
void WaitsForItsFunction(QAction* action)
{
  action->setEnabled(false);
  action->setToolTip(kNochNichtVerfuegbar);
}

// A second overload is needed because QAction is no QWidget and the two share no base class that
// has setEnabled. A module button leaves this state when BindModuleButtons makes it follow its
// action.
void WaitsForItsFunction(QWidget* widget)
{
  widget->setEnabled(false);
  widget->setToolTip(kNochNichtVerfuegbar);
}

// Enabled, or disabled with the reason as tool tip and status tip.
void SetAvailable(QAction* action, bool available, const QString& reason = kNochNichtVerfuegbar)
{
  // An empty tool tip is no loss for an available action, as QAction then falls back to its text.
  action->setEnabled(available);
  action->setToolTip(available ? QString() : reason);
  action->setStatusTip(available ? QString() : reason);
}

// A setting written and flushed at once; a failure is the caller's to show.
void WriteSetting(const QString& key, const QVariant& value)
{
  // Throws ENoxError when the value cannot be stored, so callers wrap it in RunStep.
  QSettings settings = ProgramSettings();
  settings.setValue(key, value);
  // setValue alone only changes the copy in memory. The status tells of a failed write only after
  // sync has tried it.
  settings.sync();
  if (settings.status() != QSettings::NoError)
    throw ENoxError(QStringLiteral("Die Einstellung %1 konnte nicht gespeichert werden.").arg(key));
}

} // namespace

// Works in two stages: fixed German texts must be read correctly, then the texts the given locale
// writes must survive the way back. If a locale writes 1000.11 with a point, it passes only when
// TextToFloat gives 1000.11 for that text and not, say, 100011.
bool RegionalSettingsOk(const QLocale& locale)
{
  QDate date;
  // The tolerance is there because 1000.11 has no exact binary form, so comparing for equality
  // could fail on a correct reading. The date is compared as well, since a parser may accept a
  // text and still swap or misread its parts.
  const bool textsRead = std::abs(TextToFloat(QStringLiteral("1000,11")) - 1000.11) < 1e-9
                         && TryStrToDate(QStringLiteral("1.1.2000"), date) && date == QDate(2000, 1, 1);
  if (!textsRead)
    return false;
  // What the regional settings write must read back the same: otherwise a number or date typed as
  // the settings show it would be read as another value. Thousands separators are left out, as
  // nobody types them.
  QLocale writer = locale;
  // Works on a copy, and the OR keeps the options the locale already has. With a comma as decimal
  // sign the number is then written as 1000,11 and not as 1.000,11.
  writer.setNumberOptions(writer.numberOptions() | QLocale::OmitGroupSeparator);
  const double number = TextToFloat(writer.toString(1000.11, 'f', 2));
  QDate written;
  // The short format of some locales has a two-digit year. The year 2000 is then written as 00,
  // and the parser has to turn it back into 2000 and not 1900 for the check to pass.
  return std::abs(number - 1000.11) < 1e-9
         && TryStrToDate(writer.toString(QDate(2000, 1, 1), QLocale::ShortFormat), written)
         && written == QDate(2000, 1, 1);
}

// Builds the window and its services only. Nothing here needs the database, as login and data wait
// for the first showEvent.
TMainForm::TMainForm(const TnoxCommandLine& commandLine, QWidget* parent)
    : QMainWindow(parent), fSession(std::make_unique<TnoxGlobals>()), fUi(std::make_unique<Ui::MainForm>()),
      fCommandLine(commandLine), fProgramFolder(QCoreApplication::applicationDirPath())
{
  // Set before the form is built, so that code reaching the session through noxGlobals finds it
  // from the start. The pointer owns nothing: fSession does, and the destructor clears the
  // pointer.
  noxGlobals = fSession.get();
  fUi->setupUi(this);
  // close() must only hide the window. Whoever created this object still holds it and deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);

  // The list tool bars show only with their list window.
  for (QToolBar* bar : {fUi->EinsatzToolBar, fUi->BoxofficeToolBar, fUi->FilmToolBar, fUi->OrtToolBar,
                        fUi->KonzernToolBar, fUi->StammdatenToolBar, fUi->BuHToolBar})
    bar->hide();
  // SQLMonitorActionClick alone shows the panel again, when the monitor is switched on.
  fUi->SQLMonitorPanel->hide();

  // Made in code and handed out through the ReklameButton service. The tool bar is its parent and
  // deletes it.
  fReklameButton = new QToolButton(fUi->EinsatzToolBar);
  fReklameButton->setObjectName(QStringLiteral("ReklameButton"));
  fReklameButton->setText(QStringLiteral("Reklame"));
  fUi->EinsatzToolBar->addWidget(fReklameButton);
  for (const char* name : {"QueryExecutorHistoryPreviousButton", "QueryExecutorHistoryNextButton"}) {
    auto* button = new QToolButton(fUi->QueryExecutorToolBar);
    button->setObjectName(QString::fromLatin1(name));
    // qstrcmp gives 0 for equal texts, so the "Next" button gets the right arrow and the other one
    // the left.
    button->setArrowType(qstrcmp(name, "QueryExecutorHistoryNextButton") == 0 ? Qt::RightArrow : Qt::LeftArrow);
    fUi->QueryExecutorToolBar->addWidget(button);
    WaitsForItsFunction(button);
  }
  WaitsForItsFunction(fReklameButton);
  // Has to follow setupUi, because it measures with the icon size the form gives EinsatzToolBar.
  KeepControlBarRow();

  SetupMenus();
  InstallMainWindowServices();
  // The size and place it was closed with, maximised or not.
  RestoreGeometry();
}

TMainForm::~TMainForm()
{
  // The MDI area reports its last active window going away while the QWidget base deletes the
  // children, when this object is no longer a TMainForm: it must not reach ShowToolBar then.
  fUi->MDIArea->disconnect(this);
  // The services hold lambdas that captured this window. They must be gone before its members are,
  // or a late call would reach a dead object.
  ResetMainWindowServices();
  fPopupMenuForm.reset();
  // Cleared only while it still points to this window's session. If another TMainForm has put its
  // own there in the meantime, that one stays.
  if (noxGlobals == fSession.get())
    noxGlobals = nullptr;
}

void TMainForm::KeepControlBarRow()
{
  // The module buttons stand at the left at their own size; the list tool bars share what is left
  // of the row (the form gives their area no width of its own). The row is as high as a list tool
  // bar with buttons of its icon size, also while none shows, so that neither the module buttons
  // nor the work area below move when another window becomes active.
  QToolBar probe(fUi->ListToolBarArea);
  // The probe is never shown and dies with this method; only its size hint is wanted.
  probe.setIconSize(fUi->EinsatzToolBar->iconSize());
  QPixmap image(probe.iconSize());
  // A new QPixmap of a given size has undefined content, so it is filled before it becomes an
  // icon.
  image.fill(Qt::transparent);
  // The action with an icon is measured by the icon size and the one below, having no icon, by its
  // text. The size hint covers the taller of the two, and "Bj" has both a tall letter and one that
  // reaches below the line.
  probe.addAction(QIcon(image), QStringLiteral("Bj"));
  probe.addAction(QStringLiteral("Bj"));
  fUi->ListToolBarArea->setMinimumHeight(probe.sizeHint().height());
}

// The order counts: first everything without a handler is disabled, then the handlers are
// connected, and UpdateWebEntries comes last to settle the entries that depend on an address.
void TMainForm::SetupMenus()
{
  // The separator stays invisible but keeps its position in the menu, where BindProgramActions
  // uses it as the mark to insert in front of.
  fUi->DruckvorlagenSeparator->setSeparator(true);
  fUi->DruckvorlagenSeparator->setVisible(false);
  fUi->DruckvorlagenMenu->setVisible(false);
  // findChildren goes through the whole tree. Actions that open a submenu are passed over, since
  // disabling one would lock all its entries, and so are separators and actions without a name to
  // look up.
  for (QAction* action : findChildren<QAction*>()) {
    if (action->menu() || action->isSeparator() || action->objectName().isEmpty())
      continue;
    if (!kBuiltEntries.contains(action->objectName()))
      WaitsForItsFunction(action);
  }
  // These buttons stay disabled until BindModuleButtons makes each follow its action.
  for (QToolButton* button : fUi->Panel1->findChildren<QToolButton*>())
    WaitsForItsFunction(button);

  connect(fUi->MenuBeenden, &QAction::triggered, this, &TMainForm::MenuBeendenClick);
  connect(fUi->PasswortAendernMenu, &QAction::triggered, this, &TMainForm::PasswortAendernMenuClick);
  connect(fUi->NeuenBenutzeranlegenMenu, &QAction::triggered, this, &TMainForm::NeuenBenutzeranlegenMenuClick);
  connect(fUi->KonfigurationMenu, &QMenu::aboutToShow, this, &TMainForm::KonfigurationMenuAboutToShow);
  connect(fUi->AutoProlongationMenu, &QAction::triggered, this, &TMainForm::AutoProlongationMenuClick);
  connect(fUi->EnterMenu, &QAction::triggered, this, &TMainForm::EnterMenuClick);
  connect(fUi->InternePDFAnzeigeMenu, &QAction::triggered, this, &TMainForm::InternePDFAnzeigeMenuClick);
  connect(fUi->Symbolleisteeingeblendet1, &QAction::triggered, this, &TMainForm::Symbolleisteeingeblendet1Click);
  connect(fUi->Mirandolzentrieren1, &QAction::triggered, this, &TMainForm::Mirandolzentrieren1Click);
  connect(fUi->Mirandollinksausrichten1, &QAction::triggered, this, &TMainForm::Mirandollinksausrichten1Click);
  connect(fUi->GespeicherteFensteerpositionenzurcksetzen1, &QAction::triggered, this,
          &TMainForm::GespeicherteFensteerpositionenzurcksetzen1Click);

  connect(fUi->DeleteSQLLogButton, &QPushButton::clicked, fUi->Memo, &QPlainTextEdit::clear);
  connect(fUi->CopySQLLogButton, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(fUi->Memo->toPlainText()); });
  connect(fUi->SQLMonitorWithSELECTCheckBox, &QCheckBox::toggled, this,
          [this](bool checked) { fSession->SQLMonitorWithSELECT = checked; });
  connect(fUi->ProgrammInfoMenu, &QAction::triggered, this, &TMainForm::ProgrammInfoMenuClick);
  connect(fUi->Wasistneu1, &QAction::triggered, this, &TMainForm::Wasistneu1Click);
  // The info panels' menu works on the list of the running session.
  const auto withPanels = [this](void (TPostItList::*operation)()) {
    // Turns a TPostItList method into a slot. The lambda looks at fPostItList on every click and
    // does not hold the list itself, so the entries do nothing before the start-up has created it
    // and after FormClose has dropped it.
    return [this, operation] {
      if (fPostItList)
        RunStep([&] { (fPostItList.get()->*operation)(); });
    };
  };
  connect(fUi->KonfigurierenMenu, &QAction::triggered, this, withPanels(&TPostItList::SetupFormShow));
  connect(fUi->KonfigurationSpeichernMenu, &QAction::triggered, this, withPanels(&TPostItList::SaveToRegistry));
  connect(fUi->KonfigurationLadenMenu, &QAction::triggered, this, withPanels(&TPostItList::LoadFromRegistry));
  // The cast names the form of AlleAnordnen without parameters, which is the signature withPanels
  // takes.
  connect(fUi->AlleAnordnenMenu, &QAction::triggered, this,
          withPanels(static_cast<void (TPostItList::*)()>(&TPostItList::AlleAnordnen)));
  connect(fUi->AlleSkripteAnzeigenMenu, &QAction::triggered, this, &TMainForm::AlleSkripteAnzeigenMenuClick);
  connect(fUi->DB2XMLExportMenu, &QAction::triggered, this, &TMainForm::DB2XMLExportMenuClick);
  connect(fUi->SuchenMenu, &QAction::triggered, this, &TMainForm::SuchenMenuClick);
  connect(fUi->QuibrantAbschluesseMenu, &QAction::triggered, this, [this] {
    RunStep([this] {
      // Execute reports by its result whether it could handle the name. False is answered like a
      // missing program module.
      if (!fProgram || !fProgram->Execute(QStringLiteral("QuibrantAbschluesseMenu")))
        ShowMessageOrLog(kNochNichtVerfuegbar);
    });
  });
  connect(fUi->MailSupportMenu, &QAction::triggered, this, &TMainForm::MailSupportMenuClick);
  // Reads the same key that UpdateWebEntries tests, so the entry is enabled exactly when there is
  // a text to open.
  connect(fUi->MirandolHomeMenu, &QAction::triggered, this,
          [] { EinstellungsAdresseOeffnen(QStringLiteral("Einstellungen/HomeURL")); });
  connect(fUi->MirandolHandbuchMenu, &QAction::triggered, this, [] { HandbuchOeffnen(); });
  connect(fUi->HelpButton, &QToolButton::clicked, this, [] { HandbuchOeffnen(); });
  // Only the tool bar of the active list window shows.
  connect(fUi->MDIArea, &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow* window) { ShowToolBar(window ? window->widget() : nullptr); });
  // The home and manual entries are not among the built ones, so the loop above has disabled them.
  // This call enables them again where an address is set.
  UpdateWebEntries();
}

// Gives other units access to this window through callbacks, so they need not know the class. Each
// lambda captures this and is valid only until the destructor resets the services.
void TMainForm::InstallMainWindowServices()
{
  TnoxMainWindowServices& services = noxMainWindowServices();
  services.MainForm = [this]() -> QWidget* { return this; };
  services.ToolBar = [this](const QString& name) -> QToolBar* {
    // Names outside the list give null even if the form has such a tool bar, which keeps the
    // others private to this window.
    return kListToolBars.contains(name) ? findChild<QToolBar*>(name) : nullptr;
  };
  services.ReklameButton = [this] { return fReklameButton; };
  // Both checks read the menu at the moment of the call, so the caller sees the present tick
  // without being told of changes.
  services.FilterProlongationChecked = [this] { return fUi->FilterProlongationMenu->isChecked(); };
  services.AutoSuchmodusChecked = [this] { return fUi->AutoSuchmodusMenu->isChecked(); };
  // Without an address for the version page there is nothing new to show at the start.
  services.VersionsInfo = [this] {
    if (TVersionsInfoForm::OpensAtStart())
      Wasistneu1Click();
  };
}

QString TMainForm::GetVersion() const
{
  // Empty as long as there is no data module; callers such as the log line of a silent run must
  // cope with that.
  return VerleihData ? VerleihData->Version : QString();
}

void TMainForm::showEvent(QShowEvent* event)
{
  // Show events come again whenever the window is shown after being hidden. The flag below lets
  // only the first one start anything.
  QMainWindow::showEvent(event);
  if (fStartupQueued)
    return;
  fStartupQueued = true;
  // Queued behind the first paint, so that the window stands while the login and preload run.
  QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::SetModuleButtonCaptions()
{
  for (const TModuleButton& entry : kModuleButtons)
    if (auto* button = fUi->Panel1->findChild<QToolButton*>(QString::fromLatin1(entry.Button))) {
      // A row with a short caption does not need the action. Without caption and without action
      // the button keeps the text from the form.
      const QAction* action = fProgram ? fProgram->Action(QString::fromLatin1(entry.Action)) : nullptr;
      if (entry.Caption)
        button->setText(QString::fromUtf8(entry.Caption));
      else if (action)
        button->setText(action->text());
    }
}

// ---- the program module's actions ----------------------------------------------------------------

void TMainForm::SetProgram(TMirandolProgram* program)
{
  // Binding the same module twice would connect every click twice, and one press would then
  // trigger an action two times.
  if (fProgram == program)
    return;
  fProgram = program;
  // Null is accepted and means that there is no program module. There is nothing to bind then.
  if (!fProgram)
    return;
  fProgram->SetMdiArea(fUi->MDIArea);
  BindProgramActions();
  BindModuleButtons();
  UpdateRegisteredEntries();
}

void TMainForm::BindProgramActions()
{
  Ui::MainForm& ui = *fUi;
  // Uses fProgram without a test, so this method may run only after SetProgram has stored a
  // module.
  const auto action = [this](const char* name) { return fProgram->Action(QString::fromLatin1(name)); };
  // The module menu is filled from the table alone, while the print menu below keeps its own
  // entries and only gains new ones.
  ui.ModulMenu->clear();
  for (const char* name : kModulMenuActions)
    ui.ModulMenu->addAction(action(name));
  // Each entry is inserted before the same separator, so every new one lands behind the one before
  // it and the menu shows the order of the table.
  for (const char* name : kDruckenMenuActions) {
    if (*name)
      ui.DruckenMenu->insertAction(ui.DruckvorlagenSeparator, action(name));
    else
      ui.DruckenMenu->insertSeparator(ui.DruckvorlagenSeparator);
  }
  ui.PoestliMenu->addAction(action("PostItToggleAction"));
  ui.KonfigurationMenu->addAction(action("SQLMonitorAction"));
  // Every action's shortcut works in the main window, also while its menu entry is not shown.
  for (TnoxAction* programAction : fProgram->ModulActionList())
    addAction(programAction);
  // triggered comes from a user's click and not from setChecked. Code that changes the tick itself
  // must call SQLMonitorActionClick afterwards, as ApplyMenuRules and FormClose do.
  connect(action("SQLMonitorAction"), &QAction::triggered, this, &TMainForm::SQLMonitorActionClick);
  // The monitor starts off and belongs to administrators (the start-up's menu rules decide).
  action("SQLMonitorAction")->setEnabled(false);
  action("SQLMonitorAction")->setVisible(false);
}

void TMainForm::BindModuleButtons()
{
  for (const TModuleButton& entry : kModuleButtons) {
    auto* button = fUi->Panel1->findChild<QToolButton*>(QString::fromLatin1(entry.Button));
    QAction* action = fProgram->Action(QString::fromLatin1(entry.Action));
    if (!button || !action)
      continue;
    // Bound by hand: a default action would put the action's long caption back on every change.
    const auto follow = [button, action] {
      // Copies everything but the text, so the short caption from SetModuleButtonCaptions stays.
      button->setEnabled(action->isEnabled());
      button->setToolTip(action->toolTip().isEmpty() ? action->text() : action->toolTip());
      button->setStatusTip(action->statusTip());
      button->setIcon(action->icon());
    };
    // The signal reports only later changes, so the present state is taken over once by hand. This
    // also lifts the disabled state from SetupMenus where the action is enabled.
    follow();
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // With the button as context the connection ends when the button is destroyed, and follow
    // never touches a dead one.
    connect(action, &QAction::changed, button, follow);
    // The click goes through the action, so button and menu entry share one path, and a disabled
    // action ignores both.
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
  }
}

void TMainForm::BindNavigationTiles()
{
  // Needs the popup form and the program module, so the start-up calls it right after creating the
  // popup.
  if (!fPopupMenuForm || !fProgram)
    return;
  TnoxPopupMenu* tile = fPopupMenuForm->Menu(QStringLiteral("ModulPopupMenu"));
  if (!tile)
    return;
  // The tile's lines are found by their visible caption. A caption changed in only one of the two
  // places is not found, and that line gets no action.
  for (const auto& [caption, name] : kModulTileActions)
    if (TnoxPopupMenuItem* item = tile->Item(QString::fromUtf8(caption)))
      item->SetAction(fProgram->Action(QString::fromLatin1(name)));
}

void TMainForm::UpdateRegisteredEntries()
{
  // One string is both the object name of the menu entry and the key in the registry. Called when
  // a module is bound and again in ApplyMenuRules, as windows may register in between.
  for (const QString& name : kRegisteredEntries)
    if (auto* entry = findChild<QAction*>(name))
      SetAvailable(entry, fProgram && fProgram->IsRegistered(name));
}

void TMainForm::UpdateWebEntries()
{
  // Tests only whether an address is set, not whether it can be reached.
  const QSettings settings = ProgramSettings();
  const bool home = !settings.value(QStringLiteral("Einstellungen/HomeURL")).toString().isEmpty();
  const bool handbuch = !settings.value(QStringLiteral("Einstellungen/HandbuchURL")).toString().isEmpty();
  SetAvailable(fUi->MirandolHomeMenu, home, kKeineAdresse);
  SetAvailable(fUi->MirandolHandbuchMenu, handbuch, kKeineAdresse);
  SetAvailable(fUi->MailSupportMenu, !SupportMailAddress().isEmpty(), kKeineAdresse);
  // The help button opens the same manual as the menu entry and therefore shares its condition.
  fUi->HelpButton->setEnabled(handbuch);
  fUi->HelpButton->setToolTip(handbuch ? fUi->MirandolHandbuchMenu->text() : kKeineAdresse);
}

void TMainForm::ShowToolBar(QWidget* form)
{
  // The form is null when no list window is active, which is passed on unchanged.
  ShowMainToolbar(form);
}

void TMainForm::CloseLog()
{
  QStringList& log = fSession->ZRLog();
  log.append(QStringLiteral("Programm wird beendet"));
  log.append(QDateTime::currentDateTime().toString(kLogTimeFormat));
  // Saving comes after the two closing lines, otherwise the file would lack them.
  SaveLog();
}

void TMainForm::SaveLog()
{
  // An interactive run has no working folder; a program folder is not writable here.
  const QString folder = fWorkingFolder.isEmpty() ? GetUserDataFolder() : fWorkingFolder;
  // mkpath also succeeds on a folder that exists already, so no test is needed before it.
  QDir().mkpath(folder);
  QFile file(QDir(folder).filePath(QStringLiteral("log.txt")));
  // The whole log is written anew each time. A second call, as in EndSilentRun after a failed
  // mail, replaces the file with the longer log instead of repeating the first lines.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write((fSession->ZRLog().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// Ends a silent run with log, mail and exit code. A code of 0 stays 0 only if the mail went out
// and becomes 2 otherwise; 1 and 2 are passed on as they are.
void TMainForm::EndSilentRun(int code, bool withAttachments)
{
  // The log has to be on disk before SendMail is given the working folder, since log.txt lies in
  // that folder.
  CloseLog();
  // A missing silent-mode module counts as a mail not sent. Without attachments an empty folder
  // name is passed.
  const bool mailed =
      SilentModeData != nullptr && SilentModeData->SendMail(withAttachments ? fWorkingFolder : QString());
  // Nobody reads a mail that did not go out: the reason is kept in the log file instead.
  if (!mailed)
    SaveLog();
  // A scheduler sees from the code alone whether the run needs a look.
  noxExit(code == 0 && !mailed ? 2 : code);
}

// Creates the run's folder below Service/boxofficeimport in the user's data folder and sets
// fWorkingFolder only on success. After a failure SaveLog would still use the user data folder.
bool TMainForm::CreateWorkingFolder()
{
  const QString data = GetUserDataFolder();
  // Reports to the event log, as there is no folder for a log file yet. The false after noxExit
  // lets the caller leave the start-up too, should noxExit return.
  const auto refuse = [](const QString& folder) {
    WriteEventLog(kEventSource,
                  QStringLiteral("Verzeichnis konnte nicht angelegt werden: \"") + folder + QLatin1Char('"'),
                  TEventLogType::Error);
    noxExit(1);
    return false;
  };
  // An empty path would make QDir work relative to the current folder, so it is refused before any
  // folder is created.
  if (data.isEmpty())
    return refuse(data);
  const QDir runs(QDir(data).filePath(QStringLiteral("Service/") + kSilentCommand));
  // The time is written with hyphens because Windows allows no colon in a folder name.
  const QString second = fStartTime.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
  if (!QDir().mkpath(runs.path()))
    return refuse(QDir::toNativeSeparators(runs.filePath(second)));
  // Each run has a folder of its own, also beside another run of this user in the same second:
  // mkdir fails on a folder that exists, so the run that creates a name owns it.
  QString name = second;
  // If the plain name is taken, the next tries are "<time> (2)", "<time> (3)" and so on. Testing
  // first and creating afterwards would let two runs choose the same name.
  for (int n = 2; !runs.mkdir(name); ++n) {
    // If mkdir failed although no such folder exists, the cause is another one, such as missing
    // rights, and further names would not help. The limit makes " (1000)" the last name tried.
    if (n > 1000 || !QFileInfo::exists(runs.filePath(name)))
      return refuse(QDir::toNativeSeparators(runs.filePath(name)));
    name = second + QStringLiteral(" (%1)").arg(n);
  }
  fWorkingFolder = runs.filePath(name) + QLatin1Char('/');
  return true;
}

bool TMainForm::CheckRegionalSettings()
{
  if (RegionalSettingsOk(fRegionalLocale))
    return true;
  // Comes before CloseLog, so that a text which goes to the log instead of the screen still
  // reaches the file.
  ShowMessageOrLog(kRegionalMessage);
  WriteEventLog(kEventSource, kRegionalEvent, TEventLogType::Error);
  CloseLog();
  noxExit(1);
  return false;
}

bool TMainForm::RunLogin()
{
  // One object serves all attempts: its first Login call reads the command line and the later ones
  // show the dialog. A new object for each round would start with the command line every time.
  TLogin login(*VerleihData, fCommandLine);
  login.Cache = fCaches;
  for (;;) {
    const int result = login.Login();
    if (result == LoginErfolg)
      return true;
    // Only an interactive run goes round again. In silent mode nobody could fill in the dialog, so
    // a retry ends like an abort.
    if (result == LoginWiederholen && !fSession->SilentMode)
      continue;
    // An abort, or a retry that a silent run cannot answer.
    if (fSession->SilentMode)
      EndSilentRun(1, false);
    else
      noxExit(1);
    return false;
  }
}

void TMainForm::FormShow()
{
  if (fStartupRan)
    return;
  // Set before the start-up and not after it: the login dialog runs its own event loop, and a
  // second call arriving there must find the flag already up.
  fStartupRan = true;
  RunStartup();
  // Says only that RunStartup has returned, also after an early end. Whether a session is running
  // is told by fSessionRunning.
  fStartupFinished = true;
}

// Goes through the numbered steps in order. A step that fails has already arranged the end of the
// program, so the method just returns; exceptions are turned into an exit in the handler at the
// bottom.
void TMainForm::RunStartup()
{
  TnoxGlobals& session = *fSession;
  try {
    // 1.-4. the window, its buttons and the start of the log
    fStartTime = QDateTime::currentDateTime();
    SetModuleButtonCaptions();
    // The form's default ticks go into the session first, so that it has values during the login.
    // ReadSettings replaces them later with the stored ones.
    session.EnterMenuChecked = fUi->EnterMenu->isChecked();
    session.SetAutoProlongation(fUi->AutoProlongationMenu->isChecked());
    session.ZRLog().append(fStartTime.toString(kLogTimeFormat));

    // 5. the first argument is the login's; 6. a silent run
    if (fCommandLine.HasSwitch(QStringLiteral("boxoffice"))) {
      // Comes before the first step that can fail, because RunLogin and the exception handler
      // below read it to choose between a dialog and the log with its mail.
      session.SilentMode = true;
      session.ZRLog().append(QStringLiteral("Mirandol - Version: ") + GetVersion());
      session.ZRLog().append(QStringLiteral("BoxofficeImport"));
      session.SetString(QStringLiteral("silent_command"), kSilentCommand);
      const QString mailto = fCommandLine.SwitchValue(QStringLiteral("mailto"));
      session.SetString(QStringLiteral("silent_command_mailto"), mailto);
      session.ZRLog().append(QStringLiteral("mailto: ") + mailto);
      // The reason is already in the event log and the exit requested; without a folder the import
      // has nowhere to work.
      if (!CreateWorkingFolder())
        return;
    }

    // 7. regional settings, 8. login, 9. local folders
    if (!CheckRegionalSettings() || !RunLogin())
      return;
    if (!EnsureLocalFolders()) {
      if (session.SilentMode)
        EndSilentRun(1, false);
      else
        noxExit(1);
      return;
    }

    // 10.-11. the caches, the company count and the report templates
    if (fCaches)
      fCaches->RunStartupPreload(session.SilentMode);
    // Needs the login behind it and runs in both modes. It catches its own errors, so a silent
    // import still goes ahead without new templates.
    DownloadReportTemplates();

    // 12. a silent run ends here; a run without an imported file has not done its work
    if (session.SilentMode) {
      // Starts as false, so a missing file name and a missing silent-mode module both count as
      // work not done.
      bool imported = false;
      const QString fileName = fCommandLine.SwitchValue(QStringLiteral("filename"));
      if (!fileName.isEmpty()) {
        session.ZRLog().append(QStringLiteral("filename: ") + fileName);
        // Two answers are needed: the import call must return true and ImportSucceeded must
        // confirm it.
        imported = SilentModeData != nullptr && SilentModeData->BoxofficeImport(fileName, fWorkingFolder)
                   && SilentModeData->ImportSucceeded();
      } else {
        session.ZRLog().append(QStringLiteral("Missing Parameter: filename"));
      }
      // Gives 0 for an imported file and 2 otherwise, and passes the working folder on for the
      // mail. A failed mail also turns the 0 into 2.
      EndSilentRun(imported ? 0 : 2, true);
      return;
    }

    // 13. the job log keeps 14 days
    VerleihData->PurgeUserLog();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the window paint itself and show the wait cursor before the windows of the session are
    // built.
    QCoreApplication::processEvents();

    // 14. the windows that live for the whole session
    fPopupMenuForm = std::make_unique<TPopupMenuForm>();
    fPostItList = std::make_unique<TPostItList>(session, this);
    fPostItList->ShowAll();
    // Only now are both the popup form and its tile there; called earlier it would return without
    // binding.
    BindNavigationTiles();
    if (fProgram)
      fProgram->CreateStandingWindows();

    // 15.-19. caption and menu rules
    setWindowTitle(session.MainFormCaption);
    // The rules depend on the customer number and the rights of the logged-in user, so they cannot
    // be applied before the login.
    ApplyMenuRules();
    QApplication::restoreOverrideCursor();

    // 20.-22. the stored settings, the control bar and the colour of the test database
    ReadSettings();
    // Set as the last step. A start-up that broke off leaves it false, and closeEvent then skips
    // FormClose, so a half-started program overwrites no settings.
    fSessionRunning = true;
    qCInfo(noxAppLog).noquote() << QStringLiteral("Start abgeschlossen, das Hauptfenster steht:")
                                << session.MainFormCaption;
  } catch (const std::exception& error) {
    // The cursor is set only for part of the start-up. The test avoids restoring one when the
    // exception came before or after that part.
    if (QApplication::overrideCursor())
      QApplication::restoreOverrideCursor();
    if (session.SilentMode) {
      // The text goes into the log first, because EndSilentRun closes and saves it.
      LogMessage(DatabaseErrorText(error));
      EndSilentRun(1, false);
    } else {
      noxFormServices().ShowDatabaseError(QString(), error);
      noxExit(1);
    }
  }
}

// Written so that a second call gives the same menus: report entries added before are removed and
// the SQL monitor is switched off before its rights are set.
void TMainForm::ApplyMenuRules()
{
  TnoxGlobals& session = *fSession;
  Ui::MainForm& ui = *fUi;
  // 16. the user's own entries: the superuser creates users, everyone else changes a password
  const bool superuser = VerleihData && VerleihData->FUsePostgres;
  // Customers of the data centre see exactly one of these two entries, the superuser the second
  // and everyone else the first. Other customers see neither.
  ui.PasswortAendernMenu->setVisible(session.ZRDatacenterKunde() && !superuser);
  ui.NeuenBenutzeranlegenMenu->setVisible(session.ZRDatacenterKunde() && superuser);
  ui.RentrakDownloadMenu->setVisible(false);
  ui.DB2XMLExportMenu->setVisible(true);

  // Customer 7 prints its own reports from the "Drucken" menu.
  const bool quibrant = session.noxKundennummer() == kKundeRheinfilm;
  QAction* weeklyBillings = fProgram ? fProgram->Action(QStringLiteral("WeeklyBillingsAction")) : nullptr;
  if (weeklyBillings)
    weeklyBillings->setVisible(quibrant);
  ui.QuibrantAbschluesseMenu->setVisible(quibrant);
  // actions() returns a list of its own, so entries can be removed and deleted during the loop.
  // The property marks the ones added below and protects the menu's other entries.
  for (QAction* action : ui.DruckenMenu->actions())
    if (action->property("BenutzerReport").toBool()) {
      ui.DruckenMenu->removeAction(action);
      delete action;
    }
  if (quibrant && VerleihData) {
    // Comes before the folder is listed, so that templates fetched by this call are in the menu at
    // once.
    VerleihData->DownloadRaveReportTemplates4Quibrant(QString(), true, false);
    const QDir folder(QDir(VerleihData->ReportPath()).filePath(QStringLiteral("Benutzer")));
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.rav")}, QDir::Files, QDir::Name)) {
      // Cuts off the four characters of ".rav": "Umsatz.rav" becomes "Umsatz".
      // BenutzerReportsMenuClick later builds the file name from this text again.
      QAction* entry = ui.DruckenMenu->addAction(file.fileName().chopped(4));
      entry->setProperty("BenutzerReport", true);
      connect(entry, &QAction::triggered, this, [this, entry] { BenutzerReportsMenuClick(entry); });
    }
  }
  // The monthly evaluation has no effect and stays hidden for every customer.
  if (fProgram) {
    fProgram->Action(QStringLiteral("MonatsauswertungDruckenAction"))->setVisible(false);
    fProgram->Action(QStringLiteral("LizAgenturAction"))->setVisible(true);
  }

  // 18. the SQL monitor belongs to administrators
  ui.SQLMonitorPanel->hide();
  ui.Memo->clear();
  // Read at the login; asking the server again would only repeat it.
  const bool admin = VerleihData && session.UserIsAdmin();
  if (fProgram) {
    QAction* monitor = fProgram->Action(QStringLiteral("SQLMonitorAction"));
    // setChecked does not send triggered, so the handler is called by hand to hide the panel and
    // take the monitor out.
    if (monitor->isChecked()) {
      monitor->setChecked(false);
      SQLMonitorActionClick();
    }
    monitor->setEnabled(admin);
    monitor->setVisible(admin);
    fProgram->Action(QStringLiteral("QueryExecutorModulAction"))->setVisible(admin);
  }
  // Repeated here because the standing windows have been created since the module was bound, and
  // the entries should match what is registered now.
  UpdateRegisteredEntries();
  UpdateWebEntries();

  // 19. the API server entry stays hidden; without its program it is switched off for good
  ui.ZRAPIServerStartenMenu->setVisible(false);
  // Stored in the session even when the program is not there; the test below decides only about
  // the entry and its setting.
  session.ZRAPIServerPath = QDir(fProgramFolder).filePath(QStringLiteral("ZRAPIServer"));
  if (!QFileInfo::exists(session.ZRAPIServerPath)) {
    ui.ZRAPIServerStartenMenu->setChecked(false);
    session.ZRAPIServerStartMenuChecked = false;
    // Written only when it changes: every write rewrites the settings file.
    QSettings settings = ProgramSettings();
    const QString key = QStringLiteral("Einstellungen/ZRAPIServer_Start");
    // A missing key or a stored true leads to a write, while a stored false is left alone.
    if (!settings.contains(key) || settings.value(key).toBool())
      settings.setValue(key, false);
  }
}

// Runs one of the report entries made in ApplyMenuRules. The caption is the only link: it names
// the template file, the query in the database and the PDF.
void TMainForm::BenutzerReportsMenuClick(const QAction* sender)
{
  TnoxFormServices& ui = noxFormServices();
  const TnoxAction* recht = fProgram ? fProgram->Action(QStringLiteral("BenutzerreportDruckenAction")) : nullptr;
  // The right is tested on each click. A missing program module or action counts as no permission.
  if (!recht || !recht->Permitted()) {
    ui.ShowMessage(QStringLiteral("Sie verfügen nicht über die Berechtigung Benutzerreports auszuführen"));
    return;
  }
  // the caption without its accelerator mark names the report file and its definition
  QString name = sender->text();
  // Some desktop styles add an accelerator mark to menu texts on their own, so "&Umsatz" has to
  // become "Umsatz" before it can name a file. Only the first mark is removed.
  if (const qsizetype mark = name.indexOf(QLatin1Char('&')); mark >= 0)
    name.remove(mark, 1);
  const TnoxReportServices& engine = noxReportServices();
  if (!VerleihData || !engine.ExecRADO) {
    ui.ShowMessage(kNochNichtVerfuegbar);
    return;
  }
  // a report run the user ended has said why already
  RunStep([&] {
    VerleihData->DownloadRaveReportTemplates4Quibrant(name + QStringLiteral(".rav"), true, false);
    const QString datei = QDir(QDir(VerleihData->ReportPath()).filePath(QStringLiteral("Benutzer")))
                              .filePath(name + QStringLiteral(".rav"));
    // The menu was built at the start, and the template may have gone since. The test comes after
    // the download, so it sees the newest state.
    if (!QFileInfo::exists(datei)) {
      ui.ShowMessage(QStringLiteral("Den Benutzerreport \"%1\" gibt es nicht mehr.").arg(name));
      return;
    }
    // max over no rows is NULL, which coalesce turns into 0, so "not found" arrives as a plain
    // number. With several queries of the same name the highest ID wins.
    const int definition =
        ExecSQL(QStringLiteral("SELECT coalesce(max(RADOQueryID), 0) FROM RADOQuery WHERE RADOQueryName = ?"), {name});
    if (definition <= 0) {
      ui.ShowMessage(QStringLiteral("Zum Benutzerreport \"%1\" gibt es keine Abfrage gleichen Namens.").arg(name));
      return;
    }
    TRADOAuftrag auftrag;
    auftrag.RADOQueryID = definition;
    auftrag.Title = name;
    // Only the folder of the temporary name is used. The PDF gets the report's own name, so the
    // viewer shows something the user recognises.
    auftrag.Filepath = QDir(QFileInfo(NewTempFileName()).path()).filePath(name + QStringLiteral(".pdf"));
    auftrag.DownloadTemplateFiles = true;
    auftrag.Open = true;
    engine.ExecRADO(auftrag);
  });
}

// Takes over the stored settings. For most keys a missing value is invalid and leaves the form's
// default as it is.
void TMainForm::ReadSettings()
{
  TnoxGlobals& session = *fSession;
  const QSettings settings = ProgramSettings();
  const auto value = [&](const char* key) { return settings.value(QString::fromLatin1(key)); };
  if (settings.childGroups().contains(QStringLiteral("Einstellungen"))) {
    if (const QVariant pdf = value("Einstellungen/InternalPDFViewer"); pdf.isValid()) {
      fUi->InternePDFAnzeigeMenu->setChecked(pdf.toBool());
      session.InternePDFAnzeigeMenuChecked = pdf.toBool();
    }
    if (const QVariant enter = value("Einstellungen/Enter"); enter.isValid()) {
      fUi->EnterMenu->setChecked(enter.toBool());
      session.EnterMenuChecked = enter.toBool();
    }
    session.AutoBuchungsdatum = true;
  }
  if (const QVariant bar = value("Einstellungen/SymbolleisteEingeblendet"); bar.isValid())
    fUi->Symbolleisteeingeblendet1->setChecked(bar.toBool());
  try {
    // Differs from the other settings: a missing key reads as false and switches the option off,
    // whatever the form had ticked.
    session.SetAutoProlongation(value("Einstellungen/AutoProlongation").toBool());
  } catch (const ENoxError&) {
    // Settings that cannot be written back at start are ignored, as all settings errors here.
  }
  // Brings the session in line with the tick also when nothing was stored.
  session.InternePDFAnzeigeMenuChecked = fUi->InternePDFAnzeigeMenu->isChecked();

  fUi->ControlBar->setVisible(fUi->Symbolleisteeingeblendet1->isChecked());
  if (session.IsTestDB()) {
    // Maroon marks the test database.
    fUi->MDIArea->setBackground(QColor(128, 0, 0));
  }
}

namespace {
const QString kMainGeometryKey = QStringLiteral("Forms/Main_Geometry");
}

// Called from the constructor, before the window is shown. restoreGeometry gives false for the
// empty value of a first start, which leads on to the second part.
void TMainForm::RestoreGeometry()
{
  // Qt moves a stored geometry whose screen is gone onto one that is there.
  if (restoreGeometry(ProgramSettings().value(kMainGeometryKey).toByteArray()))
    return;
  // The first start takes the whole screen, also where the window system does not maximise.
  const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
  // Gives the window a sensible size on its own; the maximised state comes on top of it.
  if (where)
    setGeometry(where->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
  // FormClose runs at most once and only for a session that got through the start-up. Closing is
  // never refused.
  if (fSessionRunning && !fShutdownDone)
    FormClose();
  event->accept();
}

void TMainForm::FormClose()
{
  // Set first, so that a close event arriving while the windows below are being closed does not
  // start the shutdown again.
  fShutdownDone = true;
  TnoxGlobals& session = *fSession;
  // 1. the SQL monitor off; 2. the windows of the session
  if (fProgram)
    fProgram->Action(QStringLiteral("SQLMonitorAction"))->setChecked(false);
  // Needed after setChecked, which sends no triggered. With the action off, or without a program
  // module, this removes the monitor and its sink while the memo still exists.
  SQLMonitorActionClick();
  // the favourites window keeps its list and whether it was shown for the next start
  if (QWidget* favoriten = fProgram ? fProgram->ModuleWindow(QStringLiteral("Favoriten")) : nullptr)
    favoriten->close();
  // The list windows close before the disconnect, so whatever they do on closing still finds the
  // connection. The loop runs over a copy of the list.
  for (QMdiSubWindow* window : fUi->MDIArea->subWindowList())
    window->close();
  fPopupMenuForm.reset();
  fPostItList.reset();
  // 3. disconnect, 4. an empty temp folder
  session.Disconnect();
  ClearUserTempFolder();
  // 5. the settings of the next start
  QSettings settings = ProgramSettings();
  settings.setValue(QStringLiteral("Einstellungen/Enter"), session.EnterMenuChecked);
  settings.setValue(QStringLiteral("Einstellungen/AutoBuchungsdatum"), session.AutoBuchungsdatum);
  settings.setValue(QStringLiteral("Einstellungen/SymbolleisteEingeblendet"),
                    fUi->Symbolleisteeingeblendet1->isChecked());
  // Under the key that RestoreGeometry reads, so the next start opens the window as it is now.
  settings.setValue(kMainGeometryKey, saveGeometry());
  settings.sync();
  fSessionRunning = false;
}

// ---- menu handlers -------------------------------------------------------------------------------

void TMainForm::MenuBeendenClick()
{
  // The way out leads through closeEvent, so the shutdown steps are the same as for the window's
  // close button.
  close();
}

void TMainForm::PasswortAendernMenuClick()
{
  // A changed password ends the program: it logs in anew with the new one.
  RunStep([this] {
    if (PasswortAendern(*VerleihData))
      close();
  });
}

void TMainForm::NeuenBenutzeranlegenMenuClick()
{
  RunStep([this] { NeuenBenutzerAnlegen(this); });
}

void TMainForm::KonfigurationMenuAboutToShow()
{
  // Read anew each time the menu opens. If AutoProlongationMenuClick failed to store a change, the
  // tick returns here to the value the session really has.
  fUi->AutoProlongationMenu->setChecked(fSession->AutoProlongation());
}

void TMainForm::AutoProlongationMenuClick()
{
  RunStep([this] { fSession->SetAutoProlongation(fUi->AutoProlongationMenu->isChecked()); });
}

void TMainForm::EnterMenuClick()
{
  // The session takes the value before it is written, so the choice holds for this run even if the
  // settings cannot be saved.
  fSession->EnterMenuChecked = fUi->EnterMenu->isChecked();
  RunStep([this] { WriteSetting(QStringLiteral("Einstellungen/Enter"), fSession->EnterMenuChecked); });
}

void TMainForm::InternePDFAnzeigeMenuClick()
{
  fSession->InternePDFAnzeigeMenuChecked = fUi->InternePDFAnzeigeMenu->isChecked();
  RunStep([this] {
    WriteSetting(QStringLiteral("Einstellungen/InternalPDFViewer"), fSession->InternePDFAnzeigeMenuChecked);
  });
}

void TMainForm::Symbolleisteeingeblendet1Click()
{
  // Changes only what is shown. The tick is stored by FormClose.
  fUi->ControlBar->setVisible(fUi->Symbolleisteeingeblendet1->isChecked());
}

void TMainForm::Mirandolzentrieren1Click()
{
  const QRect screenArea = screen()->geometry();
  // The maximised state has to go first, as a maximised window does not take the new size and
  // place.
  setWindowState(Qt::WindowNoState);
  resize(1458, 820);
  // On a screen of 1920 x 1080 this gives 231 and 130 as the distance from left and top. Adding
  // the screen's own origin keeps the window on the monitor it is on: with an origin of x = 1920
  // it moves to 2151.
  move(screenArea.x() + (screenArea.width() - 1458) / 2, screenArea.y() + (screenArea.height() - 820) / 2);
}

void TMainForm::Mirandollinksausrichten1Click()
{
  const QRect screenArea = screen()->geometry();
  setWindowState(Qt::WindowNoState);
  move(screenArea.x(), screenArea.y());
  // Leaves an eighth of the height free at the bottom: of 1080 pixels 135 are taken off and 945
  // remain.
  resize(1048, screenArea.height() - screenArea.height() / 8);
}

void TMainForm::GespeicherteFensteerpositionenzurcksetzen1Click()
{
  // The windows close before the group is removed, so positions they store under "Forms" while
  // closing are wiped as well.
  for (QMdiSubWindow* window : fUi->MDIArea->subWindowList())
    if (window->isVisible())
      window->close();
  fSession->FormdatenSpeichern = false;
  {
    // The block ends the life of this object before close() below leads to FormClose, which opens
    // the settings again.
    QSettings settings = ProgramSettings();
    settings.remove(QStringLiteral("Forms"));
    settings.sync();
  }
  ShowMessageOrLog(QStringLiteral("Die Fensterpositionen wurden zurückgesetzt.\r\n\r\nMirandol wird nun geschlossen. "
                                  "Bitte starten Sie es erneut."));
  close();
}

void TMainForm::SQLMonitorActionClick()
{
  // Without a program module the answer is off, so the call also serves for switching the monitor
  // off during the shutdown.
  const bool on = fProgram && fProgram->Action(QStringLiteral("SQLMonitorAction"))->isChecked();
  fUi->SQLMonitorPanel->setVisible(on);
  if (on && VerleihData) {
    // The sink is in place before statements are reported, and below the monitor is uninstalled
    // before the sink is taken away. The sink holds the memo's pointer and must not outlive it.
    TnoxSqlMonitor::SetSink([memo = fUi->Memo](const QString& line) { memo->appendPlainText(line); });
    TnoxSqlMonitor::Install(
        [](const QString& sql, const QVariantList& params) { VerleihData->MSSQLMonitorSQL(sql, params); });
  } else {
    TnoxSqlMonitor::Uninstall();
    TnoxSqlMonitor::SetSink({});
    fUi->Memo->clear();
  }
}

void TMainForm::ProgrammInfoMenuClick()
{
  RunStep([this] {
    TInfoForm form(fCaches, this);
    form.exec();
  });
}

void TMainForm::Wasistneu1Click()
{
  RunStep([this] {
    // Created for one showing and gone afterwards. The VersionsInfo service comes through here
    // too, when the version page is to open at the start.
    TVersionsInfoForm form(this);
    form.exec();
  });
}

void TMainForm::AlleSkripteAnzeigenMenuClick()
{
  // The entry itself is not hidden from other users, so the right is tested on the click.
  if (!fSession->UserIsZRAdmin()) {
    ShowMessageOrLog(QStringLiteral("Für diese Anzeige sind Administrationsberechtigungen auf der Datenbank nötig."));
    return;
  }
  RunStep([this] {
    // Created on first use and kept, so opening it again shows the same form object.
    if (!fScriptViewerForm)
      fScriptViewerForm = std::make_unique<TScriptViewerForm>(this);
    fScriptViewerForm->exec();
  });
}

void TMainForm::DB2XMLExportMenuClick()
{
  // Either right is enough: membership in the export role or administration of the database.
  if (!fSession->IsMemberOf(QStringLiteral("ZRDB2XMLExporter")) && !fSession->UserIsZRAdmin()) {
    ShowMessageOrLog(QStringLiteral("Für den Datenbankexport sind spezielle Berechtigungen auf der Datenbank nötig.\r\n"
                                    "Um diese für einen oder mehrer Benutzer freizuschalten, wenden Sie sich bitte an ")
                     + SupportMailAddress());
    return;
  }
  RunStep([this] {
    // Also reached when nothing has registered under this name, so the user gets an answer instead
    // of a click without effect.
    if (!fProgram || !fProgram->Execute(QStringLiteral("DB2XMLExportMenu")))
      ShowMessageOrLog(kNochNichtVerfuegbar);
  });
}

void TMainForm::SuchenMenuClick()
{
  RunStep([this] {
    if (!fProgram || !fProgram->Execute(QStringLiteral("SuchenMenu")))
      ShowMessageOrLog(kNochNichtVerfuegbar);
  });
}

void TMainForm::MailSupportMenuClick()
{
  const QString address = SupportMailAddress();
  // UpdateWebEntries disables the entry without an address; the test covers an address that has
  // disappeared since then.
  if (!address.isEmpty())
    OpenMailTo(address, QString(), QString(), QString());
}
