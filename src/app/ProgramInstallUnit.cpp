#include "app/ProgramInstallUnit.h"

#include "app/MirandolProgramUnit.h"
#include "masterdata/KontaktFormUnit.h"
#include "masterdata/OrtFormUnit.h"
#include "masterdata/StammdatenDisplayForm.h"
#include "shell/ProtokollForm.h"
#include "shell/QueryExecutorForm.h"

void InstallProgramModules(TMirandolProgram& program)
{
  program.RegisterModuleWindow(QStringLiteral("KontaktModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TKontaktForm(parent); });
  program.RegisterModuleWindow(QStringLiteral("OrtModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TOrtForm(parent); });
  program.RegisterModuleWindow(QStringLiteral("ProtokollModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TProtokollForm(parent); });
  program.RegisterModuleWindow(QStringLiteral("QueryExecutorModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TQueryExecutorForm(parent); });
  // The browser keeps its one instance itself; the program module places it and brings it back.
  program.RegisterModuleWindow(QStringLiteral("StammdatenModulAction"),
                               [](QWidget* parent) -> QWidget* { return TStammdatenDisplayForm::Instance(parent); });
}
