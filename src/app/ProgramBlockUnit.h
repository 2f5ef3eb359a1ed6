#pragma once
// The process-wide objects of the program in their fixed order: the main window (which creates the
// session), the program module with the module actions, the data module, the SQL script module and the cache module. Data modules of later
// subsystems join through their install calls in this order; the program block in main.cpp and the
// start-up tests build the same set.

#include "framework/util/noxCommandLine.h"

#include <memory>

class TMainForm;
class TMirandolProgram;
class TSilentModeData;
class TSQLScriptData;
class TVerleihData;
class TVirtualTableData;

class TProgramBlock
{
public:
  explicit TProgramBlock(const TnoxCommandLine& commandLine = TnoxCommandLine::Current());
  // Frees in the reverse order and clears the globals.
  ~TProgramBlock();
  TProgramBlock(const TProgramBlock&) = delete;
  TProgramBlock& operator=(const TProgramBlock&) = delete;

  TMainForm& MainForm() { return *fMainForm; }
  TMirandolProgram& Program() { return *fProgram; }
  TVerleihData& VerleihData() { return *fVerleihData; }
  TVirtualTableData& VirtualTableData() { return *fVirtualTableData; }

private:
  std::unique_ptr<TMainForm> fMainForm;
  std::unique_ptr<TMirandolProgram> fProgram;
  std::unique_ptr<TVerleihData> fVerleihData;
  std::unique_ptr<TSQLScriptData> fSQLScriptData;
  std::unique_ptr<TVirtualTableData> fVirtualTableData;
  std::unique_ptr<TSilentModeData> fSilentModeData;
};
