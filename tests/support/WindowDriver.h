#pragma once
// Acts on the setup program's windows from a test as a user would, across processes: finds and answers
// the system dialogs it shows, presses its buttons and changes its list view and header. Polls with real
// time: the program runs on its own clock.

#include <windows.h>

#include <string>

namespace orvotest {

// Top-level windows: whether process pid shows any, and how many match (either name may be null).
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

}  // namespace orvotest
