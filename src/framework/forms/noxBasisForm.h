#pragma once
// Root of every business window. Each window has a Pascal script of its own, stored in table
// `Script` under the window's script name and run by routine name ("onInit", "onShow", "onOK")
// where the derived window chooses; its scriptable controls and actions are published to that
// script with a fixed vocabulary (OK, Handled, username, computername, Query, ExecSQL, IsMemberOf,
// MessageYesNo). The window's left and top are remembered under its script name.
//
// Derived windows build their controls in the constructor and then call InitBasisForm(), which
// registers what exists at that moment, loads the script and places the window.

#include "framework/script/noxDefinitionList.h"
#include "platform/script/TScriptValue.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

class QPushButton;
class QWheelEvent;
class TScriptEngine;
class TnoxAction;
class TnoxScripterClass;
class TnoxScriptQuery;

class TnoxBasisForm : public QDialog
{
  Q_OBJECT

public:
  explicit TnoxBasisForm(QWidget* parent = nullptr);
  ~TnoxBasisForm() override;

  // The component name without a trailing "V1" ... "V9": versioned successors of a window share
  // the script and the position of their predecessor.
  QString ScriptName() const { return ScriptNameOf(objectName()); }
  static QString ScriptNameOf(const QString& componentName);

  TScriptEngine& PascalScripter();
  const TnoxDefinitionList& ScriptDefinitionList() const { return fScriptDefinitionList; }

  // Runs one routine of the script (compiled afresh); true exactly when the script left OK true.
  // A script without that routine runs nothing and gives true.
  bool ExecuteScriptRoutine(const QString& routineName);
  // Loads the newest stored version of the window's script (the template when there is none).
  void LoadScript();
  // Stores the engine's source as a new version when it differs, trimmed, from the newest one.
  // False when it does not compile or the database refused it (the error is shown; the engine
  // keeps the edited text).
  bool SaveScript();
  // Opens the script editor; after OK the script is saved.
  void ScriptActionExecute();
  // Runs one statement on the session; a failure is shown translated and raised again.
  bool ExecuteSQL(const QString& sql);
  // Makes every scriptable action of the window permitted (for administrators' windows).
  void SetAdminActionPermissions();

  TnoxAction* ScriptAction() const { return fScriptAction; }
  QPushButton* ScriptButton() const { return fScriptButton; }
  const QString& FormCaption() const { return FFormCaption; }
  // The row a list window moves to under the mouse wheel: one down when the wheel turns towards the
  // user, one up otherwise, never beyond the ends.
  static int RadZeile(const QWheelEvent* event, int row, int count);

  bool scriptOK = true;
  bool scriptHandled = false;
  int FFormLeft = -1;
  int FFormTop = -1;
  int FFormHeight = -1;
  int FFormWidth = -1;

protected:
  void InitBasisForm();
  // Script properties that derived windows publish with AddUserProperty; the base knows "ok" and
  // "handled". Names arrive in lower case. Unknown names show a message and fail the run.
  virtual TScriptValue GetUserVar(const QString& name);
  virtual void SetUserVar(const QString& name, const TScriptValue& value);
  // Publishes a read-only property to the script; reading it calls GetUserVar.
  void AddUserProperty(const QString& name);
  // Publishes an object (a control, a query) under a name.
  void AddScriptObject(const QString& name, QObject* object);
  void ShowMessage(const QString& text) const;
  TnoxDefinitionList& MutableScriptDefinitionList() { return fScriptDefinitionList; }

private:
  void RegisterScriptableComponents();
  void RegisterVocabulary();
  QString NewestStoredScript() const;
  QString ScriptTemplate() const;

  std::unique_ptr<TnoxScripterClass> fScripter;
  std::unique_ptr<TnoxScriptQuery> fUserQuery;
  TnoxDefinitionList fScriptDefinitionList;
  TnoxAction* fScriptAction = nullptr;
  QPushButton* fScriptButton = nullptr;
  QString FFormCaption;
  bool fInitialised = false;
};
