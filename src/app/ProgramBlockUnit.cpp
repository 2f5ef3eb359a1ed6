#include "app/ProgramBlockUnit.h"

#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramInstallUnit.h"
#include "app/SilentModeUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/FormServicesUnit.h"
#include "shell/PostItKindsUnit.h"
#include "shell/SQLScriptDataUnit.h"
#include "shell/VerleihDataUnit.h"

#include <QtWidgets/QApplication>

TProgramBlock::TProgramBlock(const TnoxCommandLine& commandLine)
{
  // Qt's own dialogs (files, colours, printing) speak German like the rest of the program.
  InstallQtTranslations();
  fMainForm = std::make_unique<TMainForm>(commandLine);
  fProgram = std::make_unique<TMirandolProgram>();
  // Every window of the program, and the task bar, shows the icon of the desktop entry.
  QApplication::setWindowIcon(TMirandolProgram::ProgramIcon());
  InstallProgramModules(*fProgram);
  fMainForm->SetProgram(fProgram.get());
  // The framework's core shows its warnings and progress in the framework's windows.
  InstallCoreWindowServices();
  // The framework's windows reach error translation, messages and the script editor through hooks.
  InstallShellFormServices();
  // the query engine and the report temp tables behind the print dialogs' seams
  InstallDocumentsServices();
  // the info panel kinds, before the main window makes its panel list
  InstallPostItKinds();
  fVerleihData = std::make_unique<TVerleihData>();
  ::VerleihData = fVerleihData.get();
  fSQLScriptData = std::make_unique<TSQLScriptData>();
  ::SQLScriptData = fSQLScriptData.get();
  fVirtualTableData = std::make_unique<TVirtualTableData>(*noxGlobals);
  fMainForm->SetCaches(fVirtualTableData.get());
  fSilentModeData = std::make_unique<TSilentModeData>();
  ::SilentModeData = fSilentModeData.get();
}

TProgramBlock::~TProgramBlock()
{
  ::SilentModeData = nullptr;
  fSilentModeData.reset();
  fMainForm->SetCaches(nullptr);
  fVirtualTableData.reset();
  ::SQLScriptData = nullptr;
  fSQLScriptData.reset();
  ::VerleihData = nullptr;
  fVerleihData.reset();
  fMainForm->SetProgram(nullptr);
  fProgram.reset();
  fMainForm.reset();
}
