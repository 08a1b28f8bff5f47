#pragma once
// The plain system message boxes that report a failure, in English as they always were: an outside
// program that did not start, a data folder that cannot be made. Window mode only: a silent run logs
// them.

#include <windows.h>

#include <string>

// "CreateProcess failed (<error>).\n"
std::string StartFailureText(DWORD error);
// The box RunProgram's failed starts are shown with (title "Error", no owner); the process's start-failure
// handler.
void ShowStartFailure(const std::wstring& path, DWORD error);

// The box of an uninstaller copy whose folder is open to others (title "Error", no owner).
void ShowUnprotectedDataFolder(const std::string& folder);

// "Setup cannot make or open its data folder <folder>. Nothing was changed."
std::string NoDataFolderText(const std::string& folder);
// Shows it (title "Error"): the run cannot go on without the data folder.
void ShowNoDataFolder(HWND owner, const std::string& folder);

// The box of a program or library of the package that failed its check (title "Error", no owner); the
// process's refusal handler in window mode.
void ShowPackageRefusal(const std::wstring& path, const std::wstring& reason);
