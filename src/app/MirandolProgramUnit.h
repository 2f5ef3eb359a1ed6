#pragma once
// The program module: the one list of module actions behind every module button, main-menu entry
// and navigation tile, their icons, and the registry through which module windows and dialogs
// join (action name -> factory). Module windows are singletons placed in the main window's MDI
// area: an action creates its window on first use, restores it when minimised and shows it in front
// of the others, active and inside the area. Until its window is registered an action stays
// disabled and says so.
//
// Besides the actions it offers the operations other windows and scripts call: external programs
// through the process runner, remembered acknowledgements and paths, the SQL log, the start of the
// API server, the payment callbacks of the engagement window and the mass-change gate.
//
// Only src/app/ includes this header; the areas join through the registry interface it implements
// (shell/ProgramRegistry.h), each from its own install routine, which the install list
// (ProgramInstallUnit) calls in order.

#include "shell/ProgramRegistry.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtGui/QIcon>

#include <functional>

// The object name of the scroll area that holds a module window's content where the work area is too
// small for it.
inline const QString kScrollAreaName = QStringLiteral("ModuleScrollArea");

// The text shown on every entry whose function is not built yet.
inline const QString kNochNichtVerfuegbar = QStringLiteral("Diese Funktion ist noch nicht verfügbar.");

#include <QtWidgets/QMdiArea>
class QMdiSubWindow;
class QWidget;
class TnoxAction;

// The routines of the payment-receipt windows that the engagement window's callbacks run; the
// payments area fills them through the install list. Empty members: not available yet.
struct TPaymentCallbacks
{
  // Shows the payments of the engagement in the payment-receipt window (already shown).
  std::function<void(QWidget* window, int einsatzID)> ShowEinsatz;
  // The payment-receipt editor in mode "new" with the booking number text preset, modal; true
  // when it closed with OK.
  std::function<bool(QWidget* parent, const QString& tbNummer)> NeuerZahlungseingang;
};

class TMirandolProgram : public TProgramRegistry
{
  Q_OBJECT

public:
  explicit TMirandolProgram(QObject* parent = nullptr);
  ~TMirandolProgram() override;

  // The MDI area that takes the module windows; without one they open as windows of their own.
  void SetMdiArea(QMdiArea* area);
  QMdiArea* MdiArea() const { return fMdiArea; }

  // ---- actions ----------------------------------------------------------------------------
  const QList<TnoxAction*>& ModulActionList() const { return fActions; }
  // The action of that name; nullptr for an unknown name.
  TnoxAction* Action(const QString& name) const;
  // ImageList: the icon of that name from the program's resource ("film", "drucken" ...).
  static QIcon Image(const QString& name);
  // The program's own icon in every size the desktop's icon theme has (the desktop entry's icon).
  static QIcon ProgramIcon();
  // The actions whose Scriptable is set: the session's ActionList.
  QList<TnoxAction*> ScriptableActions() const;

  // ---- the registry -----------------------------------------------------------------------
  using TProgramRegistry::RegisterFilterDialog;
  using TProgramRegistry::RegisterModuleWindow;
  void RegisterModuleWindow(const QString& name, const TModuleWindow& window) override;
  void RegisterDialog(const QString& name, const TDialogRun& run, bool hidePanels = false) override;
  // Into the query engine's registry of filter dialogs.
  void RegisterFilterDialog(const QString& context, const std::function<TFilterForm*(QWidget* parent)>& create,
                            const std::function<bool(const TFilterForm& dialog)>& isInstance) override;
  bool IsRegistered(const QString& name) const;
  // The names registered as module windows and as dialogs, each list sorted: what a walk over every
  // window of the program opens, also one registered later.
  QStringList ModuleWindowNames() const;
  QStringList DialogNames() const;
  bool Execute(const QString& name) override;
  QWidget* ModuleWindow(const QString& window) const override;
  QWidget* Window(const QString& name) override;
  // Start-up: the registered windows that live for the whole session.
  void CreateStandingWindows();

  // ---- operations for other windows and scripts -------------------------------------------
  static bool GetUserAcknowledge(const QString& subKey);
  static void SetUserAcknowledge(const QString& subKey);
  static QString GetPathFromRegistry(const QString& subKey);
  static void SetPathToRegistry(const QString& subKey, const QString& pfad);

  void SQLLogClipboardActionExecute();
  void SQLLogEmptyActionExecute();
  // Saves the session's SQL log as SQLLog.txt in the system's temporary folder.
  void SQLLogSaveActionExecute();
  static QString SQLLogFileName();

  // Runs a program (or script) with the parameters and waits for it. Script files of the Windows
  // hosts (".vbs", ".ps1") are not run here: false, ResultCode 1 and a message naming the file.
  bool PipeExeRun(const QString& exeName, const QString& params, int& resultCode, QString& resultMessage,
                  bool interactive);
  // How long PipeExeRun waits for the program (milliseconds).
  void SetPipeExeTimeout(int milliseconds) { fPipeExeTimeout = milliseconds; }

  // Starts the API server program next to this one with the session's server and database (and,
  // for a login with password, user and scrambled password).
  void StartZRAPIServer(QWidget* handle);
  // The arguments StartZRAPIServer passes.
  static QStringList ZRAPIServerArguments();

  // The payment callbacks of the engagement window.
  TPaymentCallbacks& PaymentCallbacks() { return fPayments; }
  void ExternalZEbearbeitenActionExecute(QObject* sender, int einsatzID);
  void ExternalZEKomplettActionExecute(QObject* sender, int einsatzID, const QString& tbNr, const QString& tbWoche,
                                       const QString& tbJahr);

  // "Dispochef...": members of ZRDispochef and administrators, with the engagement window open.
  void DispochefActionExecute();

private:
  struct TDialog
  {
    TDialogRun Run;
    bool HidePanels = false;
  };

  void CreateActions();
  void ConnectAction(const QString& name);
  void UpdateAvailability(const QString& name);
  QWidget* ShowModuleWindow(const TModuleWindow& entry, const QString& name, bool show);
  void RunDialog(const TDialog& dialog);
  void KeepInsideArea(QMdiSubWindow* frame) const;
  static void TakeFocus(QMdiSubWindow* frame);
  static void ScrollWhenLargerThan(QMdiSubWindow* frame, const QSize& room);
  void PostItToggleActionExecute();
  QWidget* ParentWidget() const;
  bool ResolveAmbiguousShortcut(QObject* receiver, QEvent* event);
  bool eventFilter(QObject* watched, QEvent* event) override;

  QList<TnoxAction*> fActions;
  QHash<QString, TModuleWindow> fModuleWindows;
  QHash<QString, TDialog> fDialogs;
  QHash<QString, QPointer<QWidget>> fWindows; // singleton name -> window
  QSet<QString> fInCreation;                  // the re-entrancy flags that are set
  QPointer<QMdiArea> fMdiArea;
  TPaymentCallbacks fPayments;
  int fPipeExeTimeout = 300000;
};

// The global instance while the program block holds one.
extern TMirandolProgram* MirandolProgram;
