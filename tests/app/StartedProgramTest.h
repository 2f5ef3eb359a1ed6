#pragma once
// A test of the program as scripts/run starts it: the program block on a fresh test database, logged
// in as the server's administrator, with the main window shown maximised. The exit routine is held,
// so that no test ends the test program.

#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TestDatabase.h"

#include "ui_MainForm.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

class TStartedProgramTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ProgramSettings().clear();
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
    return QTest::qWaitFor([this] { return Form().StartupFinished(); }, 60000) && Form().SessionRunning();
  }

  TMainForm& Form() { return fBlock->MainForm(); }
  Ui::MainForm& Ui() { return Form().Form(); }
  TMirandolProgram& Program() { return fBlock->Program(); }

  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TProgramBlock> fBlock;
};
