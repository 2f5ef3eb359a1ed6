#pragma once
// The program's main window: the MDI frame with the control bar (module buttons and the list
// windows' tool bars), the main menu and the SQL monitor panel. It creates the session before any
// data module exists, runs the start-up sequence once after it first paints and the shutdown
// sequence when it closes.

#include "app/MirandolProgramUnit.h"
#include "framework/util/noxCommandLine.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtWidgets/QMainWindow>

#include <memory>

namespace Ui {
class MainForm;
}
class QToolButton;
class TnoxGlobals;
class TScriptViewerForm;
class TPopupMenuForm;
class TPostItList;
class TVirtualTableData;

// True when the numbers and dates written with these regional settings read back through the
// program's own conversions ("1000,11" and "1.1.2000" among them).
bool RegionalSettingsOk(const QLocale& locale);

class TMainForm : public QMainWindow
{
  Q_OBJECT

public:
  // Creates the session and installs it as `noxGlobals`, hides the list tool bars and the SQL
  // monitor panel and offers the window to the other windows (noxMainWindowServices).
  explicit TMainForm(const TnoxCommandLine& commandLine = TnoxCommandLine::Current(), QWidget* parent = nullptr);
  ~TMainForm() override;

  Ui::MainForm& Form() { return *fUi; }
  TnoxGlobals& Session() { return *fSession; }
  // The cache module whose copies the start-up preloads; the program block sets it.
  void SetCaches(TVirtualTableData* caches) { fCaches = caches; }
  // The regional settings the start-up checks; the process's default locale unless set.
  void SetRegionalLocale(const QLocale& locale) { fRegionalLocale = locale; }
  // The program module whose actions the menus, the module buttons and the navigation tiles carry;
  // the program block sets it after creating it, and clears it before freeing it.
  void SetProgram(TMirandolProgram* program);
  TMirandolProgram* Program() const { return fProgram; }
  // The folder of the API server program (default: the program's folder).
  void SetProgramFolder(const QString& folder) { fProgramFolder = folder; }

  // The start-up sequence; runs once, queued by the first show. It ends either through noxExit
  // or with the interactive session standing.
  void FormShow();
  bool StartupFinished() const { return fStartupFinished; }
  bool SessionRunning() const { return fSessionRunning; }
  // The silent run's working folder; empty in interactive mode.
  const QString& WorkingFolder() const { return fWorkingFolder; }
  // The menu rules on the main window's own entries (customer number, user, administrator).
  void ApplyMenuRules();
  QString GetVersion() const;
  // Shows the tool bar of the given list window and hides the others.
  void ShowToolBar(QWidget* form);
  TPopupMenuForm* PopupMenuForm() const { return fPopupMenuForm.get(); }
  TPostItList* PostItList() const { return fPostItList.get(); }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void RunStartup();
  void KeepControlBarRow();
  void SetupMenus();
  void InstallMainWindowServices();
  void SetModuleButtonCaptions();
  // Adds "Programm wird beendet" and the time to the start-up log and saves it as log.txt.
  void CloseLog();
  // Writes the start-up log to log.txt in the working folder (interactive: the user's data folder).
  void SaveLog();
  // The silent run's end: the log closed and mailed, with the working folder's files or without
  // any, and the process ended. Code 0 becomes 2 when the mail could not be sent; 1 is a start-up
  // failure, 2 a run that finished without its import or its mail.
  void EndSilentRun(int code, bool withAttachments);
  bool CreateWorkingFolder();
  bool CheckRegionalSettings();
  bool RunLogin();
  void ReadSettings();
  // The geometry stored at the last close; without one the screen's available area, maximised.
  void RestoreGeometry();
  void FormClose();

  void MenuBeendenClick();
  void PasswortAendernMenuClick();
  void NeuenBenutzeranlegenMenuClick();
  void KonfigurationMenuAboutToShow();
  void AutoProlongationMenuClick();
  void EnterMenuClick();
  void InternePDFAnzeigeMenuClick();
  void Symbolleisteeingeblendet1Click();
  void Mirandolzentrieren1Click();
  void Mirandollinksausrichten1Click();
  void GespeicherteFensteerpositionenzurcksetzen1Click();
  void SQLMonitorActionClick();
  void ProgrammInfoMenuClick();
  void Wasistneu1Click();

public:
  void AlleSkripteAnzeigenMenuClick();
  void DB2XMLExportMenuClick();
  void SuchenMenuClick();
  void MailSupportMenuClick();
  // A user report of the "Drucken" menu (customer 7): run as the query-engine definition of the
  // report's name, when the user may print user reports.
  void BenutzerReportsMenuClick(const QAction* sender);

private:
  void BindProgramActions();
  void BindModuleButtons();
  void BindNavigationTiles();
  void UpdateRegisteredEntries();
  void UpdateWebEntries();

  std::unique_ptr<TnoxGlobals> fSession; // first made, last gone
  std::unique_ptr<Ui::MainForm> fUi;
  TnoxCommandLine fCommandLine;
  QLocale fRegionalLocale;
  QString fProgramFolder;
  TVirtualTableData* fCaches = nullptr;
  QToolButton* fReklameButton = nullptr;
  std::unique_ptr<TPopupMenuForm> fPopupMenuForm;
  std::unique_ptr<TPostItList> fPostItList;
  TMirandolProgram* fProgram = nullptr;
  std::unique_ptr<TScriptViewerForm> fScriptViewerForm; // made once, kept
  QDateTime fStartTime;
  QString fWorkingFolder;
  bool fStartupQueued = false;
  bool fStartupRan = false;
  bool fStartupFinished = false;
  bool fSessionRunning = false;
  bool fShutdownDone = false;
};
