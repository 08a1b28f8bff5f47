#pragma once
// Private window messages of the setup program, sent to the main window (only the passive start is posted).
#include <windows.h>

// Frees the list view and closes the main window.
constexpr UINT WM_SETUP_CLOSE = WM_USER + 10;
// A run has ended: completion popup, restart question, then WM_SETUP_CLOSE. (The name is spelled so.)
constexpr UINT WM_SETUP_COMPELETE = WM_USER + 20;
// Running suite programs could not be closed; wParam 0 for an install run, 1 for an uninstall run.
constexpr UINT WM_SETUP_APPRUNNING = WM_USER + 30;
// The worker to the window: the install folder was refused before any change.
constexpr UINT WM_SETUP_FOLDERREFUSED = WM_USER + 31;
// The worker to the window: the common data folder could not be made or opened; nothing was changed.
constexpr UINT WM_SETUP_NODATAFOLDER = WM_USER + 32;
// The worker to the window: a drive the run writes to lacks room (CSetupRun::Shortage says which).
constexpr UINT WM_SETUP_DISKFULL = WM_USER + 33;
// Posted once when the window is built in passive mode: the run starts as the Install button starts it.
constexpr UINT WM_SETUP_PASSIVESTART = WM_USER + 40;

// One of the messages above.
constexpr bool IsSetupMessage(UINT msg) {
  return msg == WM_SETUP_CLOSE || msg == WM_SETUP_COMPELETE || msg == WM_SETUP_APPRUNNING ||
         msg == WM_SETUP_FOLDERREFUSED || msg == WM_SETUP_NODATAFOLDER || msg == WM_SETUP_PASSIVESTART;
}
