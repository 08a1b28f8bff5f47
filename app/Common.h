#pragma once
// Outside programs, the helper service probe and folder copy/removal.

#include <windows.h>

#include <string>

// The system message box RunProgram reports a failed start with; tests replace it to record the box.
using MessageBoxProc = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
extern MessageBoxProc g_pfnMessageBox;

// Starts `"<path>" <params>` with the program's folder as the working folder (also made the current
// folder of this process). A failed start is reported by the message box only.
void RunProgram(const std::wstring& path, const std::wstring& params, bool wait, bool show);

// Thread body: runs the helper, both driver installers and the helper service installer of the package
// folder (the running program's folder), hidden and one after the other. Returns 1.
DWORD WINAPI DriverInstallThread(LPVOID form);
// The same for a given package folder (ending in a backslash).
void RunDriverInstallers(const std::wstring& packageFolder);

// Whether an object of the helper service's COM class can be created (COM must be initialised).
bool IsHelperServiceAvailable();
// The helper service program's path as its installer registered it; empty when missing.
std::wstring GetKprtExePath();

// Copies everything in source (files and sub-folders) into target, silently.
bool CopyFolderContents(const std::string& source, const std::string& target);
// Deletes a folder with its contents, permanently and silently. Refuses a drive root.
bool DeleteFolder(const std::string& folder);
