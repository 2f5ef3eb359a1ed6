#pragma once
// A test of the program as scripts/run starts it: the program block on a fresh test database, logged
// in as the server's administrator, with the main window shown maximised and the engagement window
// standing in its work area. The user has read the news of this program version, so no what's-new
// window interrupts the start. The exit routine is held, so that no test ends the test program.

#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihDataUnit.h"
#include "support/TestDatabase.h"
#include "support/WaitLimit.h"

#include "ui_MainForm.h"

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

#include <memory>

class TStartedProgramTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ProgramSettings().clear();
    ProgramSettings().setValue(QStringLiteral("lastinfoversion"), TVerleihData::kVersion);
    fDatabase = std::make_unique<TTestDatabase>();
    SetExitRoutine([](int) {});
  }
  void TearDown() override
  {
    fBlock.reset();
    SetExitRoutine({});
    fDatabase.reset();
    ProgramSettings().clear();
  }

  // The program as scripts/run starts it, logged in as the server's administrator.
  bool Start()
  {
    fBlock = std::make_unique<TProgramBlock>(
        TnoxCommandLine({QStringLiteral("mirandol"), QStringLiteral("postgres@") + fDatabase->Name(),
                         QStringLiteral("-s:") + TTestDatabase::AdminParams().Host, QStringLiteral("-w")}));
    Form().showMaximized();
    return QTest::qWaitFor([this] { return Form().StartupFinished(); }, kWaitLimitMs) && Form().SessionRunning();
  }

  TMainForm& Form() { return fBlock->MainForm(); }
  Ui::MainForm& Ui() { return Form().Form(); }
  TMirandolProgram& Program() { return fBlock->Program(); }
  // The engagement window that the start-up made and that stands for the whole session.
  QWidget* StandingWindow() { return Program().ModuleWindow(QStringLiteral("Einsatz")); }
  // For a test that begins with an empty work area, as after the user closed the standing window.
  bool CloseStandingWindow()
  {
    QPointer<QWidget> window = StandingWindow();
    if (!window)
      return false;
    window->parentWidget()->close();
    return QTest::qWaitFor([&window] { return window.isNull(); }, kWaitLimitMs)
           && Ui().MDIArea->subWindowList().isEmpty();
  }

  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TProgramBlock> fBlock;
};
