#pragma once
// Closes the suite's running programs before a run replaces or removes them.

#include <string>

// Asks the known suite windows to close, terminates the processes behind the known windows, then checks
// the process list; true when the run may go on (the main program gone after a grace period and the
// energy-saving shortcut program not running). installFolder is the suite's install folder: only a
// program that lies below it is ever terminated.
[[nodiscard]] bool CloseRunningApps(const std::string& installFolder);
// Terminates (exit code 9) the process owning the first top-level window with this class and title (an
// empty class name matches any class), provided the window still belongs to it and its program lies below
// installFolder (absolute); true when a process was terminated.
[[nodiscard]] bool TerminateByWindow(const char* className, const char* title, const std::string& installFolder);
// TerminateByWindow on every known suite window, in order; results ignored.
void TerminateSuiteWindows(const std::string& installFolder);
