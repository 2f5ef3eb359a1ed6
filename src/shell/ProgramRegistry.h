#pragma once
// The registry through which each area joins the program. The program module implements it; each
// area's install routine (InstallMasterdata, InstallEngagements, ...) registers here the module
// windows and dialogs behind the program module's actions and the filter dialogs of its query-engine
// contexts, and sets the service structs of its own folder and of the layers below. What two areas
// of the same level offer each other is connected by the program's install list, the one place that
// sees both.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class QWidget;
class TFilterForm;

class TProgramRegistry : public QObject
{
  Q_OBJECT

public:
  using TWindowFactory = std::function<QWidget*(QWidget* parent)>;
  using TDialogRun = std::function<void(QWidget* parent)>;

  // How a module window joins.
  struct TModuleWindow
  {
    TWindowFactory Factory;
    // The singleton and its re-entrancy flag; actions that open one window share it (the chain,
    // operator and cinema actions). Empty: the action's name.
    QString Window;
    // Runs before every show, on the new or existing window (parameters of the window).
    std::function<void(QWidget* window)> BeforeShow;
    // Created by the start-up with the other windows that live for the whole session.
    bool CreatedAtStart = false;
    bool ShownAtStart = true;
    // False for a window that stands on its own beside the work area (a modal dialog kept for
    // the session, such as the booking-number search).
    bool InWorkArea = true;
  };

  explicit TProgramRegistry(QObject* parent = nullptr) : QObject(parent) {}

  // A module window behind the action (or behind a name the main window asks for).
  virtual void RegisterModuleWindow(const QString& name, const TModuleWindow& window) = 0;
  void RegisterModuleWindow(const QString& name, const TWindowFactory& factory)
  {
    TModuleWindow window;
    window.Factory = factory;
    RegisterModuleWindow(name, window);
  }
  // A modal dialog made, shown and freed by `run`; with hidePanels the info panels are hidden
  // while it shows and shown again afterwards, also when it fails.
  virtual void RegisterDialog(const QString& name, const TDialogRun& run, bool hidePanels = false) = 0;

  // The filter dialog of a query-engine context, of class T (a TFilterForm): the definitions of
  // that context filter through it, joined with its GetSQLWhere.
  template <class T>
  void RegisterFilterDialog(const QString& context)
  {
    RegisterFilterDialog(
        context, [](QWidget* parent) -> TFilterForm* { return new T(parent); },
        [](const TFilterForm& dialog) { return qobject_cast<const T*>(&dialog) != nullptr; });
  }
  // The same with how to make the dialog and how to tell a kept instance of its class.
  virtual void RegisterFilterDialog(const QString& context, const std::function<TFilterForm*(QWidget* parent)>& create,
                                    const std::function<bool(const TFilterForm& dialog)>& isInstance) = 0;

  // Runs what is registered under the name (the action's effect); false when nothing is.
  virtual bool Execute(const QString& name) = 0;
  // The module window of that singleton name while it exists.
  virtual QWidget* ModuleWindow(const QString& window) const = 0;
  // The one window registered under the name, made on first use but not shown: the way other
  // windows reach a window of a kind; nullptr for a name without a module window.
  virtual QWidget* Window(const QString& name) = 0;
};
