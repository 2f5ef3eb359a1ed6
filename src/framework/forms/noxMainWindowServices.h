#pragma once
// What the windows need from the program's main window: the main window itself (to place and
// parent dialogs), its tool bars, the menu check marks other windows read, the program module's
// actions for the list windows' "Module" menu and the history buttons. The program's main window
// (TMainForm) fills the struct when it is created, the engagement window the two members of its
// protocol entry. Until then the defaults answer "no main window": no tool bar to show, dialogs
// open without a parent, no check mark set and no module actions.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

struct TnoxMainWindowServices
{
  // The main window; nullptr while there is none.
  std::function<QWidget*()> MainForm;
  // The main window's tool bar of that name: "EinsatzToolBar", "FilmToolBar", "OrtToolBar",
  // "KonzernToolBar", "BoxofficeToolBar", "StammdatenToolBar", "QueryExecutorToolBar" (the list
  // windows' tool bars) and "HistoryToolBar"; nullptr for any other name.
  std::function<QToolBar*(const QString& name)> ToolBar;
  // The history tool bar's buttons (its button 1 and button 0), which a list window binds to its
  // history actions.
  std::function<QToolButton*()> HistoryNextButton;
  std::function<QToolButton*()> HistoryPreviousButton;
  // The advertising-dispatch button, whose image tells whether an engagement has a dispatch.
  std::function<QToolButton*()> ReklameButton;
  // The program module's actions marked for scripts: the list windows offer them in their
  // "Module" menu, the engagement window to its script.
  std::function<QList<QAction*>()> ActionList;
  // The main menu's "Filterung nach Prolongation beibehalten" and "Auto - Suchmodus".
  std::function<bool()> FilterProlongationChecked;
  std::function<bool()> AutoSuchmodusChecked;
  // The engagement window's "&Protokoll einblenden": whether the payments list is shown with it;
  // the payments list clears it when it is closed.
  std::function<bool()> ProtokollEinblendenChecked;
  std::function<void(bool checked)> SetProtokollEinblendenChecked;
  // The what's-new window ("Was gibt es Neues?") as the start opens it: modally, and only when an
  // address for the version page is set; the engagement window asks for it at its first show when
  // the user has not yet acknowledged this program version.
  std::function<void()> VersionsInfo;
};

// The services in use; never empty members.
TnoxMainWindowServices& noxMainWindowServices();
// Puts the "no main window" answers back (when the main window goes, and in tests).
void ResetMainWindowServices();

// Hides the list windows' tool bars of the main window and shows the one of the form (chosen by
// its object name) at the top; nothing while there is no main window.
void ShowMainToolbar(const QWidget* form);
