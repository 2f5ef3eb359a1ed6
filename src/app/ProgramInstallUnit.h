#pragma once
// The install list of the program module: the one place that includes every area and registers
// their module windows and dialogs with the program module's actions.

class TMirandolProgram;

void InstallProgramModules(TMirandolProgram& program);
