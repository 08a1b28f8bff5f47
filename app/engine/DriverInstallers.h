#pragma once
// The low-level drivers and the helper service, installed from the package before anything else.

#include <windows.h>

#include <string>

// Thread body: runs the helper, both driver installers and the helper service installer of the package
// folder (the running program's folder), hidden and one after the other. Returns 1.
DWORD WINAPI DriverInstallThread(LPVOID form);
// The same for a given package folder (ending in a backslash).
void RunDriverInstallers(const std::wstring& packageFolder);
