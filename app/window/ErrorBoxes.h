#pragma once
// The plain system message boxes that report a failure, in English as they always were: an outside
// program that did not start, an application whose uninstall failed. Window mode only: a silent run logs
// them.

#include <windows.h>

#include <string>

#include "engine/RunObserver.h"

// "CreateProcess failed (<error>).\n"
std::string StartFailureText(DWORD error);
// The box RunProgram's failed starts are shown with (title "Error", no owner); the process's start-failure
// handler.
void ShowStartFailure(const std::wstring& path, DWORD error);

// "Uninstall <name> fail! Error code = (<result>, <system error>)", cut to 1049 characters.
std::wstring UninstallFailureText(const AppResult& result);
// Shows it (title "Error", no owner): an uninstall whose result is not kSetupDone.
void ShowUninstallFailure(const AppResult& result);

// The box of an uninstaller copy whose folder is open to others (title "Error", no owner).
void ShowUnprotectedDataFolder(const std::string& folder);
