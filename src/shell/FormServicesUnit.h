#pragma once
// Connects the framework's windows to the shell: messages, questions and errors through the
// shell's routines (translated database errors, silent mode), the script editor, the list
// windows' category dialog and category frame, and the edit dialogs' switch of the info panels.
// The shell core's routines (shell/core/ShellCoreServices.h) show their messages in the same boxes.
// The program calls it once at start, before the first window opens.

void InstallShellFormServices();
