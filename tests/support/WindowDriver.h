#pragma once
// Drives the whole setup program from a test: clears what a run leaves on the machine, finds and answers
// the system message boxes it shows, and changes its list view and header the way a user would, all
// across processes. Polls with real time: the program runs on its own clock.

#include <windows.h>

#include <functional>
#include <string>

#include "support/SuiteAppProcess.h"

// A namespace of their own: the whole-run helpers of RunDriver.h use some of the same names.
namespace orvotest::window {

// C:\ProgramData\VINTRAL\Orvo Suite III\ (not created).
std::string SuiteDataFolder();
// The install folder a fresh install proposes: <Program Files>\VINTRAL\Orvo Suite III\.
std::string DefaultInstallFolder();
// Removes the suite key, the installed-programs entries, the Start-menu folder, the data folder (with
// the pending-restart marker) and the default install folder, so the next start meets a clean machine.
void RemoveSuiteFootprint();

// Polls cond every 20 ms; true once it holds, false after timeoutMs.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = 15000);
// Whether a process of this prefix runs an executable of this file name (case-insensitive).
bool IsProcessRunning(const wchar_t* exeName);
// Waits until no process of this prefix runs the executable; false when one still runs after timeoutMs.
bool WaitForNoProcess(const wchar_t* exeName, DWORD timeoutMs = 20000);

// Top-level windows of one process.
bool HasVisibleTopWindow(DWORD pid);
int CountTopWindows(const wchar_t* className, const wchar_t* title);

// A system dialog (class "#32770") with this title, visible; null after timeoutMs.
HWND WaitForDialog(const wchar_t* title, DWORD timeoutMs = 20000);
// A visible "#32770" dialog owned by owner; null after timeoutMs.
HWND WaitForOwnedDialog(HWND owner, DWORD timeoutMs = 20000);
// The texts of a dialog's static controls, joined by line feeds (a message box: its message).
std::wstring DialogStaticText(HWND dialog);
// Presses a dialog button by its command id (IDOK, IDCANCEL), without waiting for the dialog.
bool PressDialogButton(HWND dialog, int id);

// Clicks a button that opens nothing modal and returns once its handler has run.
bool ClickAndWait(HWND button);

// Sets a row's check box in a list view of another process (fires the list's change notification).
bool SetRemoteCheck(HWND list, int item, bool checked);
// Caption of a list view column in another process; empty on failure.
std::wstring RemoteColumnCaption(HWND list, int column);
// Right edge, in header client coordinates, of a list view column.
int ColumnRightEdge(HWND list, int column);
// Drags the header divider at x (header client coordinates) by dx pixels, as a mouse would.
void DragHeaderDivider(HWND list, int x, int dx);
// Double-clicks the header divider at x (auto-size request).
void DoubleClickHeaderDivider(HWND list, int x);

// One start of the setup program, owned by the test: terminated at the end of its scope if still running.
class SetupRun {
public:
  bool Start(const std::string& exe, const std::string& args) { return m_process.Start(exe, args); }
  // The exit code, or -1 while it still runs after timeoutMs.
  int WaitForExit(DWORD timeoutMs = 30000) { return m_process.WaitForExit(timeoutMs); }
  bool IsRunning() const { return m_process.IsRunning(); }
  void End() { m_process.Terminate(); }
  DWORD Pid() const;
  // The visible main window ("TMainForm") of this process; null after timeoutMs.
  HWND WaitForMainWindow(DWORD timeoutMs = 30000);
  HWND Main() const { return m_main; }
  // A control of the main window by its id; null when absent.
  HWND Control(int id) const;

private:
  SuiteAppProcess m_process;
  HWND m_main = nullptr;
};

}  // namespace orvotest::window
