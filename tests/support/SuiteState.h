#pragma once
// What runs of the suite leave in the test's prefix: where the suite lives, the processes still running
// from it, the restart that finishes its file operations, and the clean-up that makes the next start meet
// a clean machine.

#include <windows.h>

#include <string>

namespace orvotest {

// The suite key under HKEY_LOCAL_MACHINE, without the trailing backslash.
inline constexpr char kSuiteKeyPath[] = "SOFTWARE\\VINTRAL\\ORVO-SUITE_II";

// Where the suite lives in this prefix, computed without creating anything; each ends in a backslash.
std::string SuiteDataFolder();       // <common application data>\VINTRAL\Orvo Suite III
std::string SuiteShortcutFolder();   // <all-users Programs>\VINTRAL\Orvo Suite 3
std::string DefaultInstallFolder();  // <Program Files>\VINTRAL\Orvo Suite III, what a fresh install proposes

// Removes what runs leave: the suite key, the installed-programs entries, the shortcut and data folders
// (with the pending-restart marker), the install folders (the given one too), the pending restart
// operations and the helper service's registration.
void RemoveSuiteTraces(const std::string& installFolder = "");

// Runs "wineboot -r", which carries out the file operations scheduled for the next restart.
bool SimulateRestart();

// Whether a process of this prefix runs an executable of this file name (case-insensitive).
bool IsProcessRunning(const wchar_t* exeName);
// Waits until no process of this prefix runs the executable; false when one still runs after timeoutMs.
bool WaitForNoProcess(const wchar_t* exeName, DWORD timeoutMs = 20000);
// Waits for every process whose program lies below folder to end, then terminates the rest; true when
// none had to be terminated.
bool EndProcessesBelow(const std::string& folder, DWORD waitMs);

}  // namespace orvotest
