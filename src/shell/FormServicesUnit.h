#pragma once
// Connects the framework's windows to the shell: messages and errors through the shell's routines
// (translated database errors, silent mode) and the script editor. The program calls it once at
// start, before the first window opens.

void InstallShellFormServices();
