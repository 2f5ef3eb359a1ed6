/*
 * Fills the callback tables of the shell core, the framework's forms and its display code with
 * lambdas, so those layers can open shell dialogs without depending on them. Plain messages and
 * errors go to the shell's routines. Warnings and questions first check silent mode and reach the
 * framework's own boxes only when it is off.
 */
#include "shell/FormServicesUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/display/noxDisplayServices.h"
#include "framework/forms/noxFormServices.h"
#include "platform/script/TScriptEngine.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/KategorieDisplayFrameUnit.h"
#include "shell/KategorieZuordnungDatenUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ScriptDatenUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/core/ShellCoreServices.h"

#include <QtWidgets/QApplication>

namespace {

// Without a session object the program counts as not silent, so the boxes appear.
bool Silent()
{
  return noxGlobals && noxGlobals->SilentMode;
}

} // namespace

void InstallShellFormServices()
{
  // the business routines below the windows show their refusals and failures in the same boxes
  TShellCoreServices& core = ShellCoreServices();
  core.ShowMessage = [](const QString& text) { ShowMessageOrLog(text); };
  core.ShowError = [](const QString& text) { ShowErrorOrLog(text); };

  TnoxFormServices& services = noxFormServices();
  services.ShowMessage = [](const QString& text) { ShowMessageOrLog(text); };
  services.ShowDatabaseError = [](const QString& prefix, const std::exception& error) {
    ShowErrorOrLog(prefix + DatabaseErrorText(error));
  };
  // the framework's boxes ask; silent mode answers here, in the start-up log
  const TnoxFormServices boxes = FrameworkFormServices();
  // The framework's callback is captured by value, so the replacement calls the original box and
  // not itself.
  services.ShowWarning = [show = boxes.ShowWarning](const QString& text, const QString& title) {
    if (Silent())
      LogMessage(title + QLatin1Char(' ') + text);
    else
      show(text, title);
  };
  services.AskYesNo = [ask = boxes.AskYesNo](const QString& text, const QString& title) {
    // Silent mode answers no, so a caller such as the category dialog's delete button stops before
    // it changes anything.
    if (Silent()) {
      LogMessage(SilentAnswerLine(text, TnoxAntwort::Nein));
      return false;
    }
    return ask(text, title);
  };
  services.AskYesNoCancel = [ask = boxes.AskYesNoCancel](const QString& text, const QString& title) {
    if (Silent()) {
      LogMessage(SilentAnswerLine(text, TnoxAntwort::Abbrechen));
      return TnoxAntwort::Abbrechen;
    }
    return ask(text, title);
  };
  services.EditScript = [](QWidget* parent, TScriptEngine& engine, const TnoxDefinitionList& definitions) {
    TScriptDatenForm editor(parent);
    editor.SetPascalScripter(&engine);
    editor.SetScriptDefinitionList(&definitions);
    const bool confirmed = editor.Execute() == QDialog::Accepted;
    QApplication::processEvents();
    return confirmed;
  };
  services.ToggleInfoPanels = [] {
    if (TPostItList* panels = TPostItList::Current())
      panels->Toggle();
  };

  TnoxDisplayServices& display = noxDisplayServices();
  display.KategorieDialog = [](int id, int gruppe, QWidget* parent) -> std::optional<TKategorieZuordnung> {
    TKategorieZuordnungDatenForm dialog(parent);
    dialog.SetZuordnungID(id);
    dialog.SetKategorienGruppeID(gruppe);
    if (dialog.exec() != QDialog::Accepted)
      return std::nullopt;
    // Only the base part is copied out of the dialog, before it is destroyed: the unticked and
    // newly ticked categories with the hint, without DeleteString and InsertString.
    return TKategorieZuordnung(dialog.Aenderung);
  };
  display.KategorieFrame = [](QWidget* parent) { return new TKategorieDisplayFrame(parent); };
}
