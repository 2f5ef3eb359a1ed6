#pragma once
// The install list of the program module: each area registers its module windows, dialogs, filter
// dialogs and services from its own folder, in order; what two areas beside each other offer one
// another, and the shell's own windows, are connected here, the one place that includes every area.

class TMirandolProgram;

void InstallProgramModules(TMirandolProgram& program);
