#pragma once
// Private window messages of the setup program, all sent (never posted) to the main window.
#include <windows.h>

// Frees the list view and closes the main window.
constexpr UINT WM_SETUP_CLOSE = WM_USER + 10;
// A run has ended: completion popup, restart question, then WM_SETUP_CLOSE. (The name is spelled so.)
constexpr UINT WM_SETUP_COMPELETE = WM_USER + 20;
// Running suite programs could not be closed; wParam 0 for an install run, 1 for an uninstall run.
constexpr UINT WM_SETUP_APPRUNNING = WM_USER + 30;
// The worker to the window: the install folder was refused before any change.
constexpr UINT WM_SETUP_FOLDERREFUSED = WM_USER + 31;
