#include "app/MirandolProgramUnit.h"

#include "documents/engine/GRIMFilterStep.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/Pipeexe.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PostItListUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/VerleihDataUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcutEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

// The icons live in a static library: its resource is registered by name before first use.
static void InitProgramResources()
{
  Q_INIT_RESOURCE(MirandolProgram);
}

TMirandolProgram* MirandolProgram = nullptr;

namespace {

// One module action: caption and shortcut as the menus show them, the name scripts address it by
// (none: not published to scripts), its script description, icon and the window whose re-entrancy
// flag it shares.
struct TActionDef
{
  const char* Name;
  const char* Caption;
  const char* Shortcut;
  const char* ScriptName;
  const char* ScriptDescription;
  const char* Icon;
  const char* Window;
};

const TActionDef kActions[] = {
    {"EinsatzModulAction", "Einsätze", "Ctrl+1", "EinsatzModul", "", "einsatz", "Einsatz"},
    {"FilmModulAction", "Filme", "Ctrl+2", "FilmModul", "", "film", "Film"},
    {"OrtModulAction", "Orte", "Ctrl+3", "OrtModul", "", "ort", "Ort"},
    {"KonzernModulAction", "Konzerne", "Ctrl+4", "KonzernModul", "", "konzern", "Konzern"},
    {"BetreiberModulAction", "Betreiber", "Ctrl+5", "BetreiberModul", "", "betreiber", "Konzern"},
    {"TheaterModulAction", "Theater", "Ctrl+6", "TheaterModul", "", "theater", "Konzern"},
    {"BoxofficeModuleAction", "Boxoffice", "Ctrl+7", "BoxofficeModul", "", "boxoffice", "Boxoffice"},
    {"StammdatenModulAction", "Stammdaten", "Ctrl+8", "StammdatenModul", "", "stammdaten", "Stammdaten"},
    {"DispobuchmodulAction", "Dispobuch", "Ctrl+9", "Dispobuchmodul", "", "dispobuch", "Dispobuch"},
    {"FibuModulAction", "Buchhaltung", "", "FibuModul", "", "fibu", "Fibu"},
    {"DispochefAction", "Dispochef...", "", "DispochefModul", "", "dispochef", ""},
    {"ZahlungseingangModulAction", "Zahlungseingang", "", "ZahlungseingangModul", "", "zahlungseingang",
     "Zahlungseingang"},
    {"ReklameversandModulAction", "Reklameversand", "", "ReklameversandModul", "", "reklameversand", "Reklameversand"},
    {"SQLMonitorAction", "SQLMonitor", "", "SQLMonitor", "", "sqlmonitor", ""},
    {"OffenePostenDruckenAction", "Offene Posten...", "", "OffenePostenDrucken", "", "drucken", ""},
    {"OffenePostenBuHAction", "Offene Posten (BuH)", "", "OffenePostenBuHDrucken", "", "drucken", ""},
    {"MahnungDruckenAction", "Mahnungen", "", "MahnungDrucken", "Erlaubt Menü 'Drucken/Mahnung'", "drucken", ""},
    {"MonatsauswertungDruckenAction", "Monatsauswertung", "", "MonatsauswertungDrucken", "", "drucken", ""},
    {"FFAMeldungAction", "FFA-Meldung", "", "FFAMeldungDrucken", "Erlaubt Menü 'Drucken' 'FFA-Meldung'", "drucken", ""},
    {"WeeklyBillingsAction", "Weekly Billings", "", "WeeklyBillingsDrucken", "", "drucken", ""},
    {"VersandlisteDruckenAction", "Versandliste", "", "VersandlisteDrucken", "", "drucken", ""},
    {"RuecklauflisteDruckenAction", "Rücklaufliste", "", "RuecklauflisteDrucken", "", "drucken", ""},
    {"EinsatzlisteDruckenAction", "Einsatzliste", "", "EinsatzlisteDrucken", "Erlaubt Menü 'Drucken' 'Einsatzliste'",
     "drucken", ""},
    {"TrailerlisteDruckenAction", "Trailerliste", "", "TrailerlisteDrucken", "", "drucken", ""},
    {"ReklamelisteDruckenAction", "Reklameliste", "", "ReklamelisteDrucken", "", "drucken", ""},
    {"LastschriftDruckenAction", "Lastschrift (alte Methode)...", "", "LastschriftDrucken",
     "Erlaubt Menü 'Drucken' 'Lastschrift'", "drucken", ""},
    {"BenutzerreportDruckenAction", "Benutzerreport", "", "BenutzerreportDrucken",
     "Erlaubt das Drucken von Benutzerreports", "drucken", ""},
    {"RADOModulAction", "RADO", "", "RADOModulAction", "", "rado", "RADO"},
    {"KDMDruckenAction", "KDM Schlüssel", "", "", "", "kdm", ""},
    {"VPFListeAction", "VPF Liste", "", "", "", "drucken", ""},
    {"KontaktModulAction", "Kontakt", "", "", "", "kontakt", "Kontakt"},
    {"KDMAction", "KDM", "", "", "", "kdm", "KDM"},
    {"eTransferExportAction", "Im eTransfer Format exportieren (TEST!)", "", "", "", "etransfer", ""},
    {"AbrechnungenBuHAction", "Abrechnungen (BuH)", "", "", "", "drucken", ""},
    {"FibuExportBuHAction", "Export (BuH)", "", "", "", "drucken", ""},
    {"PostItToggleAction", "Pöstlis an/aus", "Ctrl+A", "", "", "postit", ""},
    {"FavoritenModulAction", "Fav", "", "", "", "favoriten", "Favoriten"},
    {"eTransferModulAction", "e-Transfer", "", "", "", "etransfer", "eTransfer"},
    {"RechnungModulAction", "Rechnungen", "", "", "", "rechnung", ""},
    {"LastschriftV2DruckenAction", "Lastschrift (neue Methode)...", "", "", "", "drucken", ""},
    {"QueryExecutorModulAction", "Query Executor", "", "", "", "query", ""},
    {"LizAgenturAction", "Lizenz/Agentur", "", "", "", "drucken", ""},
    {"ProtokollModulAction", "Protokoll", "", "", "", "protokoll", ""},
};

// The actions whose effect this module has itself; the main window connects the SQL monitor.
const QStringList kOwnHandlers = {QStringLiteral("PostItToggleAction"), QStringLiteral("DispochefAction"),
                                  QStringLiteral("SQLMonitorAction")};

const QString kScriptFilesNotRun = QStringLiteral("Die Skriptdatei \"%1\" kann unter Linux nicht ausgeführt werden.");

// Sets a flag for the lifetime of the scope, so that an error ending the action clears it too.
class TFlagScope
{
public:
  TFlagScope(QSet<QString>& flags, const QString& name) : fFlags(flags), fName(name) { fFlags.insert(fName); }
  ~TFlagScope() { fFlags.remove(fName); }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  QSet<QString>& fFlags;
  QString fName;
};

// Hides the info panels while a print dialog shows, and shows them again whatever happens.
class THiddenPanels
{
public:
  explicit THiddenPanels(bool hide) : fList(hide ? TPostItList::Current() : nullptr)
  {
    if (fList)
      fList->HideAll();
  }
  ~THiddenPanels()
  {
    if (TPostItList::Current() == fList && fList)
      fList->ShowAll();
  }
  THiddenPanels(const THiddenPanels&) = delete;
  THiddenPanels& operator=(const THiddenPanels&) = delete;

private:
  TPostItList* fList;
};

} // namespace

TMirandolProgram::TMirandolProgram(QObject* parent) : TProgramRegistry(parent)
{
  setObjectName(QStringLiteral("MirandolProgram"));
  InitProgramResources();
  CreateActions();
  // The list windows offer the scriptable actions in their "Module" menu.
  noxMainWindowServices().ActionList = [this] {
    QList<QAction*> list;
    for (TnoxAction* action : ScriptableActions())
      list.append(action);
    return list;
  };
  qApp->installEventFilter(this);
  if (!MirandolProgram)
    MirandolProgram = this;
}

TMirandolProgram::~TMirandolProgram()
{
  if (qApp)
    qApp->removeEventFilter(this);
  // The module windows belong to the main window (their parent) and go with it.
  noxMainWindowServices().ActionList = [] { return QList<QAction*>(); };
  if (MirandolProgram == this)
    MirandolProgram = nullptr;
}

void TMirandolProgram::CreateActions()
{
  for (const TActionDef& def : kActions) {
    auto* action = new TnoxAction(QString::fromUtf8(def.Caption), this);
    const QString name = QString::fromLatin1(def.Name);
    action->setObjectName(name);
    if (*def.Shortcut)
      action->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
    if (*def.ScriptName) {
      action->SetScriptName(QString::fromLatin1(def.ScriptName));
      action->SetScriptable(true);
    }
    action->SetScriptDescription(QString::fromUtf8(def.ScriptDescription));
    action->setIcon(Image(QString::fromLatin1(def.Icon)));
    action->setProperty("ModuleWindow", QString::fromLatin1(def.Window));
    fActions.append(action);
    ConnectAction(name);
    UpdateAvailability(name);
  }
  Action(QStringLiteral("SQLMonitorAction"))->setCheckable(true);
}

void TMirandolProgram::ConnectAction(const QString& name)
{
  TnoxAction* action = Action(name);
  if (name == QLatin1String("PostItToggleAction"))
    connect(action, &QAction::triggered, this, [this] { RunStep([this] { PostItToggleActionExecute(); }); });
  else if (name == QLatin1String("DispochefAction"))
    connect(action, &QAction::triggered, this, [this] { RunStep([this] { DispochefActionExecute(); }); });
  else if (!kOwnHandlers.contains(name))
    connect(action, &QAction::triggered, this, [this, name] { RunStep([this, &name] { Execute(name); }); });
}

void TMirandolProgram::UpdateAvailability(const QString& name)
{
  TnoxAction* action = Action(name);
  if (!action || kOwnHandlers.contains(name))
    return;
  const bool available = IsRegistered(name);
  action->SetEnabled(available);
  action->setToolTip(available ? QString() : kNochNichtVerfuegbar);
  action->setStatusTip(available ? QString() : kNochNichtVerfuegbar);
}

TnoxAction* TMirandolProgram::Action(const QString& name) const
{
  for (TnoxAction* action : fActions)
    if (action->objectName() == name)
      return action;
  return nullptr;
}

QIcon TMirandolProgram::Image(const QString& name)
{
  InitProgramResources();
  return QIcon(QStringLiteral(":/icons/%1.png").arg(name));
}

QIcon TMirandolProgram::ProgramIcon()
{
  InitProgramResources();
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/program/mirandol-%1.png").arg(size), QSize(size, size));
  return icon;
}

QList<TnoxAction*> TMirandolProgram::ScriptableActions() const
{
  QList<TnoxAction*> list;
  for (TnoxAction* action : fActions)
    if (action->Scriptable())
      list.append(action);
  return list;
}

void TMirandolProgram::SetMdiArea(QMdiArea* area)
{
  fMdiArea = area;
}

// ---- the registry ---------------------------------------------------------------------------------

void TMirandolProgram::RegisterModuleWindow(const QString& name, const TModuleWindow& window)
{
  fDialogs.remove(name);
  fModuleWindows.insert(name, window);
  UpdateAvailability(name);
}

void TMirandolProgram::RegisterDialog(const QString& name, const TDialogRun& run, bool hidePanels)
{
  fModuleWindows.remove(name);
  fDialogs.insert(name, TDialog{run, hidePanels});
  UpdateAvailability(name);
}

void TMirandolProgram::RegisterFilterDialog(const QString& context,
                                            const std::function<TFilterForm*(QWidget* parent)>& create,
                                            const std::function<bool(const TFilterForm& dialog)>& isInstance)
{
  TGRIMFilterDialogs::Instance().Register(
      context, TGRIMFilterDialog{create, isInstance, [](TFilterForm& dialog) { return dialog.GetSQLWhere(); }});
}

bool TMirandolProgram::IsRegistered(const QString& name) const
{
  return fModuleWindows.contains(name) || fDialogs.contains(name);
}

QStringList TMirandolProgram::ModuleWindowNames() const
{
  QStringList names = fModuleWindows.keys();
  names.sort();
  return names;
}

QStringList TMirandolProgram::DialogNames() const
{
  QStringList names = fDialogs.keys();
  names.sort();
  return names;
}

bool TMirandolProgram::Execute(const QString& name)
{
  if (const auto window = fModuleWindows.constFind(name); window != fModuleWindows.constEnd()) {
    const TModuleWindow entry = window.value(); // the registration may change while the window is made
    ShowModuleWindow(entry, name, true);
    return true;
  }
  if (const auto dialog = fDialogs.constFind(name); dialog != fDialogs.constEnd()) {
    const TDialog entry = dialog.value();
    RunDialog(entry);
    return true;
  }
  return false;
}

QWidget* TMirandolProgram::ModuleWindow(const QString& window) const
{
  return fWindows.value(window).data();
}

QWidget* TMirandolProgram::Window(const QString& name)
{
  const auto window = fModuleWindows.constFind(name);
  if (window == fModuleWindows.constEnd())
    return nullptr;
  const TModuleWindow entry = window.value();
  return ShowModuleWindow(entry, name, false);
}

QWidget* TMirandolProgram::ParentWidget() const
{
  if (fMdiArea)
    return fMdiArea->window();
  return noxMainWindowServices().MainForm();
}

QWidget* TMirandolProgram::ShowModuleWindow(const TModuleWindow& entry, const QString& name, bool show)
{
  QString key = entry.Window;
  if (key.isEmpty()) {
    const TnoxAction* action = Action(name);
    key = action ? action->property("ModuleWindow").toString() : QString();
  }
  if (key.isEmpty())
    key = name;
  // A second activation while the window is being made (messages processed during its creation)
  // returns at once.
  if (fInCreation.contains(key))
    return nullptr;
  const TFlagScope flag(fInCreation, key);

  QPointer<QWidget> window = fWindows.value(key);
  if (!window) {
    const bool placed = fMdiArea && entry.InWorkArea;
    QWidget* made = entry.Factory(placed ? static_cast<QWidget*>(fMdiArea) : ParentWidget());
    if (!made)
      return nullptr;
    window = made;
    fWindows.insert(key, window);
    if (placed) {
      QMdiSubWindow* frame = fMdiArea->addSubWindow(made);
      ScrollWhenLargerThan(frame, fMdiArea->viewport()->size());
      frame->setAttribute(Qt::WA_DeleteOnClose);
      frame->setWindowIcon(Action(name) ? Action(name)->icon() : QIcon());
      // A window that ends itself (a dialog's done, its own deletion) takes its frame along.
      if (auto* dialog = qobject_cast<QDialog*>(made))
        connect(dialog, &QDialog::finished, frame, &QWidget::close);
      connect(made, &QObject::destroyed, frame, &QWidget::close, Qt::QueuedConnection);
    }
  }
  QWidget* frame = window->parentWidget() && qobject_cast<QMdiSubWindow*>(window->parentWidget())
                       ? window->parentWidget()
                       : window.data();
  if (frame->isMinimized())
    frame->showNormal();
  if (entry.BeforeShow)
    entry.BeforeShow(window);
  if (!show)
    return window;
  frame->show();
  window->show();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && fMdiArea) {
    KeepInsideArea(sub);
    fMdiArea->setActiveSubWindow(sub);
    TakeFocus(sub);
  } else {
    window->raise();
    window->activateWindow();
  }
  return window;
}

namespace {

// A window just shown keeps at least its minimum size; one whose content grew while it stands gets
// the room it now needs, as far as the area has it. Its corner stays inside the area.
void FitIntoArea(QMdiSubWindow& frame, const QSize& room, bool grown)
{
  if (grown)
    frame.resize(frame.size().expandedTo(frame.minimumSizeHint()).boundedTo(room));
  else
    frame.resize(frame.size().boundedTo(room).expandedTo(frame.minimumSizeHint()));
  const int x = std::clamp(frame.x(), 0, std::max(0, room.width() - frame.width()));
  const int y = std::clamp(frame.y(), 0, std::max(0, room.height() - frame.height()));
  frame.move(x, y);
}

} // namespace

// A window that needs more room than the work area offers would be cut at its right or bottom edge,
// its buttons there out of reach: its content moves into a scroll area, where it keeps the size it
// needs and the window fits the area. Done while the window is placed, before it first shows, so
// that the widgets that move along show as they would have.
void TMirandolProgram::ScrollWhenLargerThan(QMdiSubWindow* frame, const QSize& room)
{
  QWidget* window = frame->widget();
  QLayout* layout = window ? window->layout() : nullptr;
  if (!layout || window->findChild<QScrollArea*>(kScrollAreaName, Qt::FindDirectChildrenOnly))
    return;
  const QSize needed = frame->minimumSizeHint();
  if (needed.width() <= room.width() && needed.height() <= room.height())
    return;
  auto* scroll = new QScrollArea(window);
  scroll->setObjectName(kScrollAreaName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("ScrollContent"));
  content->setMinimumSize(window->minimumSize());
  window->setMinimumSize(0, 0);
  scroll->setWidget(content);
  content->setLayout(layout); // takes the layout along with the widgets it places
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

// The work area places a new window after the last one, also where a wide window then reaches past
// its left or right edge out of the user's reach: such a window is made to fit, as far as its
// minimum size allows, and its corner kept inside the area.
void TMirandolProgram::KeepInsideArea(QMdiSubWindow* frame) const
{
  FitIntoArea(*frame, fMdiArea->viewport()->size(), false);
}

// The main window gives the keyboard back to the widget that last had it in the main window when it
// becomes active again; the window system may report that activation only after the click that
// opened a module window. Left in the window that was active before, the focus would activate that
// window again and put it back on top: the focus goes into the window just shown, to the widget
// that last had it there or else to its first one that takes the keyboard.
void TMirandolProgram::TakeFocus(QMdiSubWindow* frame)
{
  QWidget* main = frame->window();
  if (frame->isAncestorOf(main->focusWidget()))
    return;
  QWidget* content = frame->widget();
  QWidget* target = content ? content->focusWidget() : nullptr;
  const auto takesKeys = [frame](const QWidget* widget) {
    return widget && frame->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
           && (widget->focusPolicy() & Qt::TabFocus);
  };
  if (!takesKeys(target)) {
    target = nullptr;
    for (QWidget* next = frame->nextInFocusChain(); next && next != frame; next = next->nextInFocusChain())
      if (takesKeys(next)) {
        target = next;
        break;
      }
  }
  (target ? target : frame)->setFocus(Qt::OtherFocusReason);
}

void TMirandolProgram::RunDialog(const TDialog& dialog)
{
  const THiddenPanels panels(dialog.HidePanels);
  dialog.Run(ParentWidget());
}

void TMirandolProgram::CreateStandingWindows()
{
  for (auto entry = fModuleWindows.cbegin(); entry != fModuleWindows.cend(); ++entry)
    if (entry.value().CreatedAtStart) {
      const TModuleWindow window = entry.value();
      RunStep([&] { ShowModuleWindow(window, entry.key(), window.ShownAtStart); });
    }
}

// ---- Ctrl+1 ... Ctrl+9 ----------------------------------------------------------------------------

bool TMirandolProgram::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Shortcut && ResolveAmbiguousShortcut(watched, event))
    return true;
  // A module window whose content grew after it was placed (its list filled, a page shown) would
  // be squeezed by its frame: the frame follows, within the work area.
  if (event->type() == QEvent::LayoutRequest && fMdiArea && watched->isWidgetType())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(static_cast<QWidget*>(watched)->parentWidget());
        frame && frame->mdiArea() == fMdiArea && frame->widget() == watched)
      QTimer::singleShot(0, frame, [this, frame] {
        if (fMdiArea && frame->isVisible())
          FitIntoArea(*frame, fMdiArea->viewport()->size(), true);
      });
  return QObject::eventFilter(watched, event);
}

// The module shortcuts are also the list windows' filter slots. When both are active Qt finds the
// key ambiguous and runs neither: then the action of the window that has the focus wins, the
// innermost first, and the module opens only when no window of the focus claims the key.
bool TMirandolProgram::ResolveAmbiguousShortcut(QObject* receiver, QEvent* event)
{
  auto* shortcut = static_cast<QShortcutEvent*>(event);
  if (!shortcut->isAmbiguous() || !qobject_cast<QAction*>(receiver))
    return false;
  TnoxAction* module = nullptr;
  for (TnoxAction* action : fActions)
    if (action->isEnabled() && action->shortcut() == shortcut->key())
      module = action;
  if (!module)
    return false;
  for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
    for (QAction* action : widget->actions()) {
      if (action != module && action->isEnabled() && action->shortcut() == shortcut->key()
          && action->shortcutContext() != Qt::ApplicationShortcut) {
        action->trigger();
        return true;
      }
    }
    if (widget->isWindow())
      break;
  }
  module->trigger();
  return true;
}

// ---- actions with their own effect ----------------------------------------------------------------

void TMirandolProgram::PostItToggleActionExecute()
{
  TPostItList* panels = TPostItList::Current();
  if (!panels)
    return;
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QMdiSubWindow> activeChild = fMdiArea ? fMdiArea->activeSubWindow() : nullptr;
  panels->Toggle();
  if (QWidget* main = ParentWidget())
    main->activateWindow();
  if (active)
    active->activateWindow();
  if (activeChild && fMdiArea)
    fMdiArea->setActiveSubWindow(activeChild);
}

void TMirandolProgram::DispochefActionExecute()
{
  const bool permitted = noxGlobals
                         && (noxGlobals->IsMemberOf(QStringLiteral("ZRDispochef")) || noxGlobals->UserIsAdmin()
                             || (VerleihData && VerleihData->IsAdmin()));
  if (!permitted) {
    ShowMessageOrLog(QStringLiteral("Sie haben nicht die erforderliche Berechtigung, dieses Modul aufzurufen"));
    return;
  }
  if (!ModuleWindow(QStringLiteral("Einsatz"))) {
    ShowMessageOrLog(QStringLiteral("EinsatzModul muss geöffnet sein"));
    return;
  }
  if (!Execute(QStringLiteral("DispochefAction")))
    ShowMessageOrLog(kNochNichtVerfuegbar);
}

// ---- acknowledgements, paths, SQL log ---------------------------------------------------------------

bool TMirandolProgram::GetUserAcknowledge(const QString& subKey)
{
  const QSettings settings = ProgramSettings();
  return settings.value(QStringLiteral("Acknowledge/") + subKey, false).toBool();
}

void TMirandolProgram::SetUserAcknowledge(const QString& subKey)
{
  QSettings settings = ProgramSettings();
  settings.setValue(QStringLiteral("Acknowledge/") + subKey, true);
}

QString TMirandolProgram::GetPathFromRegistry(const QString& subKey)
{
  return ReadPathSetting(subKey);
}

void TMirandolProgram::SetPathToRegistry(const QString& subKey, const QString& pfad)
{
  WritePathSetting(subKey, pfad);
}

void TMirandolProgram::SQLLogClipboardActionExecute()
{
  if (noxGlobals)
    QGuiApplication::clipboard()->setText(noxGlobals->SQLLog().join(QLatin1Char('\n')));
}

void TMirandolProgram::SQLLogEmptyActionExecute()
{
  if (noxGlobals)
    noxGlobals->SQLLog().clear();
}

QString TMirandolProgram::SQLLogFileName()
{
  return QDir(QDir::tempPath()).filePath(QStringLiteral("SQLLog.txt"));
}

void TMirandolProgram::SQLLogSaveActionExecute()
{
  QFile file(SQLLogFileName());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    throw ENoxError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(SQLLogFileName()));
  const QStringList lines = noxGlobals ? noxGlobals->SQLLog() : QStringList();
  for (const QString& line : lines)
    file.write(line.toUtf8() + '\n');
}

// ---- external programs ------------------------------------------------------------------------------

bool TMirandolProgram::PipeExeRun(const QString& exeName, const QString& params, int& resultCode,
                                  QString& resultMessage, bool interactive)
{
  Q_UNUSED(interactive) // the window hosts of script files do not exist here
  resultCode = 0;
  const QString extension = QFileInfo(exeName).suffix().toLower();
  if (extension == QLatin1String("vbs") || extension == QLatin1String("ps1")) {
    resultCode = 1;
    resultMessage = kScriptFilesNotRun.arg(exeName);
    return false;
  }
  try {
    TPipeExe pipe;
    pipe.SetTimeout(fPipeExeTimeout);
    pipe.Run(params.isEmpty() ? exeName : exeName + QLatin1Char(' ') + params);
    if (pipe.IsTimeout()) {
      resultCode = 1;
      resultMessage = QStringLiteral("Timeout");
      return false;
    }
    resultCode = pipe.Exitcode();
    resultMessage = pipe.Output();
    return resultCode == 0;
  } catch (const std::exception& error) {
    resultCode = 1;
    resultMessage = QString::fromUtf8(error.what());
    return false;
  }
}

QStringList TMirandolProgram::ZRAPIServerArguments()
{
  QStringList arguments;
  if (!noxGlobals)
    return arguments;
  arguments << QStringLiteral("-server") << noxGlobals->Servername() << QStringLiteral("-database")
            << noxGlobals->Datenbankname();
  const bool passwordLogin =
      VerleihData && VerleihData->fZRParams.value(QStringLiteral("winauth")) != QLatin1String("1");
  if (passwordLogin)
    arguments << QStringLiteral("-username") << noxGlobals->Username() << QStringLiteral("-password")
              << ScrambleText(noxGlobals->Passwort(), noxScrambleKeyCommandLine);
  return arguments;
}

void TMirandolProgram::StartZRAPIServer(QWidget* handle)
{
  Q_UNUSED(handle) // the server runs on its own; no window of ours owns it
  if (!noxGlobals || !QProcess::startDetached(noxGlobals->ZRAPIServerPath, ZRAPIServerArguments()))
    throw ENoxError(QStringLiteral("Der ZR-API Server konnte nicht gestartet werden: %1")
                        .arg(noxGlobals ? noxGlobals->ZRAPIServerPath : QString()));
}

// ---- payment callbacks ------------------------------------------------------------------------------

void TMirandolProgram::ExternalZEbearbeitenActionExecute(QObject* sender, int einsatzID)
{
  Q_UNUSED(sender)
  if (!IsRegistered(QStringLiteral("ZahlungseingangModulAction")) || !fPayments.ShowEinsatz) {
    ShowMessageOrLog(kNochNichtVerfuegbar);
    return;
  }
  Execute(QStringLiteral("ZahlungseingangModulAction"));
  if (QWidget* window = ModuleWindow(QStringLiteral("Zahlungseingang")))
    fPayments.ShowEinsatz(window, einsatzID);
}

void TMirandolProgram::ExternalZEKomplettActionExecute(QObject* sender, int einsatzID, const QString& tbNr,
                                                       const QString& tbWoche, const QString& tbJahr)
{
  if (!fPayments.NeuerZahlungseingang) {
    ShowMessageOrLog(kNochNichtVerfuegbar);
    return;
  }
  const bool saved =
      fPayments.NeuerZahlungseingang(ParentWidget(), tbNr + QLatin1Char('-') + tbWoche + QLatin1Char('-') + tbJahr);
  QCoreApplication::processEvents();
  if (saved)
    ExternalZEbearbeitenActionExecute(sender, einsatzID);
}
