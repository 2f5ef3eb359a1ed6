#pragma once
// The one way the program ends its process. Every end goes through noxExit, so that tests can
// install a routine that records the exit code instead of ending the test program. A caller
// returns right after calling it: with a recording routine installed, noxExit comes back.

#include <functional>

// Ends the process with the code through the installed routine. The default leaves a running
// event loop with the code, and ends the process at once when no loop runs yet.
void noxExit(int code);
// Installs the routine noxExit calls; an empty routine puts the default back.
void SetExitRoutine(std::function<void(int)> routine);
