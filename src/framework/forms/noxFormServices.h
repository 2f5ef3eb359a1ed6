#pragma once
// What the business windows of the framework and the shell's routines need from the program shell:
// messages, the translated database error, the questions and the script editor. Every question of
// the program is asked here. The framework installs plain message boxes; the shell replaces them
// at start with its own routines (error translation, the start-up log in silent mode), and tests
// replace them to record what a window would have shown and to give the answers.

#include <QtCore/QString>

#include <exception>
#include <functional>

class QWidget;
class TScriptEngine;
class TnoxDefinitionList;

// The answer to a question with Yes, No and Cancel.
enum class TnoxAntwort { Ja, Nein, Abbrechen };

struct TnoxFormServices
{
  // A plain message.
  std::function<void(const QString& text)> ShowMessage;
  // A warning with its own caption (a refused action).
  std::function<void(const QString& text, const QString& title)> ShowWarning;
  // A database error: `prefix` (may be empty) stands before the translated server text.
  std::function<void(const QString& prefix, const std::exception& error)> ShowDatabaseError;
  // A question with Yes and No; true for Yes. In silent mode no box opens: the answer is No, and
  // the question is logged with it.
  std::function<bool(const QString& text, const QString& title)> AskYesNo;
  // A question with Yes, No and Cancel. In silent mode the answer is Abbrechen, logged likewise.
  std::function<TnoxAntwort(const QString& text, const QString& title)> AskYesNoCancel;
  // Asks for one line of text, offering `current`; the empty text when the user cancelled. In silent
  // mode the answer is Abbrechen, logged likewise.
  std::function<QString(const QString& text, const QString& title, const QString& current)> AskText;
  // Opens the script editor on the engine with the window's vocabulary; true when the user closed
  // it with OK. Without an editor the script action does nothing.
  std::function<bool(QWidget* parent, TScriptEngine& engine, const TnoxDefinitionList& definitions)> EditScript;
  // Shows or hides the info panels of the main window (the edit dialogs' "Pöstlis an/aus");
  // does nothing until the main window installs it.
  std::function<void()> ToggleInfoPanels;
};

// The log line of a question that silent mode answers itself: the question, then the answer taken
// ("… — Antwort im stillen Modus: Nein").
QString SilentAnswerLine(const QString& question, TnoxAntwort answer);

// The framework's own services: plain message boxes, and in silent mode the system log instead.
TnoxFormServices FrameworkFormServices();
// The services in use; never empty members (the defaults are the framework's own).
TnoxFormServices& noxFormServices();
// Puts the framework's own message boxes back (tests use it to undo their replacements).
void ResetFormServices();

// Gives the framework's core (util, db, cache, script) its windows: the warning box, the progress
// window of the master-data preload and the wait cursor while a statement of the user interface's
// thread runs (noxCoreServices). The program and the test programs call it at start.
void InstallCoreWindowServices();

// Runs a window's preparation once, at its first show: the lists a dialog fills from the database
// wait until it is opened, and a database error is shown rather than escaping the show event.
// `done` is the window's own flag; it is set before the preparation runs.
void RunOnFirstShow(bool& done, const std::function<void()>& prepare);
