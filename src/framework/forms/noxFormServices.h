#pragma once
// What the business windows of the framework need from the program shell: messages, the translated
// database error, yes/no questions and the script editor. The framework installs plain message
// boxes; the shell replaces them at start with its own routines (error translation, silent mode),
// and tests replace them to record what a window would have shown.

#include <QtCore/QString>

#include <exception>
#include <functional>

class QWidget;
class TScriptEngine;
class TnoxDefinitionList;

struct TnoxFormServices
{
  // A plain message.
  std::function<void(const QString& text)> ShowMessage;
  // A database error: `prefix` (may be empty) stands before the translated server text.
  std::function<void(const QString& prefix, const std::exception& error)> ShowDatabaseError;
  // A question with Yes and No; true for Yes.
  std::function<bool(const QString& text, const QString& title)> AskYesNo;
  // Opens the script editor on the engine with the window's vocabulary; true when the user closed
  // it with OK. Without an editor the script action does nothing.
  std::function<bool(QWidget* parent, TScriptEngine& engine, const TnoxDefinitionList& definitions)> EditScript;
  // Shows or hides the info panels of the main window (the edit dialogs' "Pöstlis an/aus");
  // does nothing until the main window installs it.
  std::function<void()> ToggleInfoPanels;
};

// The services in use; never empty members (the defaults are message boxes).
TnoxFormServices& noxFormServices();
// Puts the framework's own message boxes back (tests use it to undo their replacements).
void ResetFormServices();
