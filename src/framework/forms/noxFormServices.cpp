/*
 * Supplies the default message boxes and questions behind noxFormServices(), and the windows that
 * the framework's core reaches through noxCoreServices(). Each default message or question looks
 * at silent mode at the moment it is called: in silent mode the text goes to the system log and a
 * question returns a fixed answer, otherwise a modal box opens over the active window. The
 * function table is one static object, built at its first use and changed through the reference
 * that noxFormServices() returns. The core has its own table, which InstallCoreWindowServices
 * fills separately.
 */
#include "framework/forms/noxFormServices.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/VirtualTableProgressForm.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCoreServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

namespace {

bool Silent()
{
  // Without a globals object the program counts as not silent, so a message that comes that early
  // still opens a box.
  return noxGlobals && noxGlobals->SilentMode;
}

// Without the shell's start-up log, silent mode writes to the system log.
void LogSilent(const QString& text, TEventLogType type)
{
  WriteEventLog(QStringLiteral("Mirandol"), text, type);
}

} // namespace

TnoxFormServices FrameworkFormServices()
{
  TnoxFormServices services;
  services.ShowMessage = [](const QString& text) {
    if (Silent())
      LogSilent(text, TEventLogType::Information);
    else
      QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Mirandol"), text);
  };
  services.ShowWarning = [](const QString& text, const QString& title) {
    if (Silent())
      LogSilent(title + QLatin1Char(' ') + text, TEventLogType::Warning);
    else
      QMessageBox::warning(QApplication::activeWindow(), title, text);
  };
  services.ShowDatabaseError = [](const QString& prefix, const std::exception& error) {
    if (Silent())
      LogSilent(prefix + ExceptionText(error), TEventLogType::Error);
    else
      QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Fehler"), prefix + ExceptionText(error));
  };
  // Any result other than Yes counts as No, closing the box included.
  services.AskYesNo = [](const QString& text, const QString& title) {
    if (Silent()) {
      LogSilent(SilentAnswerLine(text, TnoxAntwort::Nein), TEventLogType::Information);
      return false;
    }
    return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
  };
  services.AskYesNoCancel = [](const QString& text, const QString& title) {
    if (Silent()) {
      LogSilent(SilentAnswerLine(text, TnoxAntwort::Abbrechen), TEventLogType::Information);
      return TnoxAntwort::Abbrechen;
    }
    switch (QMessageBox::question(QApplication::activeWindow(), title, text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TnoxAntwort::Ja;
    case QMessageBox::No: return TnoxAntwort::Nein;
    // The Cancel button and closing the box both end here, so a caller may read Abbrechen as
    // "leave everything as it is".
    default: return TnoxAntwort::Abbrechen;
    }
  };
  services.AskText = [](const QString& text, const QString& title, const QString& current) {
    if (Silent()) {
      LogSilent(SilentAnswerLine(text, TnoxAntwort::Abbrechen), TEventLogType::Information);
      return QString();
    }
    bool ok = false;
    const QString answer =
        QInputDialog::getText(QApplication::activeWindow(), title, text, QLineEdit::Normal, current, &ok);
    // Cancel and OK on an empty line both give a text for which isEmpty() is true, so a caller
    // cannot tell them apart that way.
    return ok ? answer : QString();
  };
  // This member and the next are filled with functions that do nothing, because calling an empty
  // std::function throws std::bad_function_call.
  services.EditScript = [](QWidget*, TScriptEngine&, const TnoxDefinitionList&) { return false; };
  services.ToggleInfoPanels = [] {};
  return services;
}

QString SilentAnswerLine(const QString& question, TnoxAntwort answer)
{
  QString name;
  // There is no default branch, so a new answer in the enum needs its own case here or its name
  // stays empty in the log. For "Weiter?" and Nein the line reads "Weiter? — Antwort im stillen
  // Modus: Nein".
  switch (answer) {
  case TnoxAntwort::Ja: name = QStringLiteral("Ja"); break;
  case TnoxAntwort::Nein: name = QStringLiteral("Nein"); break;
  case TnoxAntwort::Abbrechen: name = QStringLiteral("Abbrechen"); break;
  }
  return question + QStringLiteral(" — Antwort im stillen Modus: ") + name;
}

TnoxFormServices& noxFormServices()
{
  static TnoxFormServices services = FrameworkFormServices();
  return services;
}

void ResetFormServices()
{
  // Assigns into the existing object instead of making a new one: references taken earlier stay
  // valid and see the defaults again. Every member is replaced, including those the shell has
  // installed.
  noxFormServices() = FrameworkFormServices();
}

namespace {

// Only the thread of the user interface may touch the cursor; a session of another thread (a second
// workstation in a test) shows nothing.
bool OnGuiThread()
{
  // The cast gives null when there is no application object or only a QCoreApplication, so a
  // console run leaves the cursor alone too.
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

} // namespace

void InstallCoreWindowServices()
{
  TnoxCoreServices& core = noxCoreServices();
  core.ShowWarning = [](const QString& text) {
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Mirandol"), text);
  };
  core.WithProgressWindow = [](const std::function<void(const TnoxProgress&)>& work) {
    // The window lives on the stack, so it also disappears when the work throws and the hide()
    // below is skipped.
    TVirtualTableProgressForm window;
    window.show();
    // Lets the window paint itself before the work occupies this thread and the event loop stands
    // still.
    QCoreApplication::processEvents();
    work(window.Progress());
    window.hide();
  };
  // Qt keeps override cursors on a stack, so each call here needs one matching RestoreWaitCursor.
  // Both make the same thread test, which keeps the pair balanced when it is called from one
  // thread.
  core.ShowWaitCursor = [] {
    if (OnGuiThread())
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  };
  core.RestoreWaitCursor = [] {
    if (OnGuiThread())
      QGuiApplication::restoreOverrideCursor();
  };
}

void RunOnFirstShow(bool& done, const std::function<void()>& prepare)
{
  if (done)
    return;
  // Set before the step runs, so that a further show event during the preparation does not start
  // it a second time. It also means that a failed preparation is not repeated at the next show.
  done = true;
  RunStep(prepare);
}
