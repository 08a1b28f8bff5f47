#pragma once
// The low-level drivers and the helper service, installed from the package before anything else.

#include <windows.h>

#include <string>

class PackageStage;

// Thread body: runs the helper, both driver installers and the helper service installer, hidden and one
// after the other, each staged first when stage (a PackageStage) is given, else from the running program's
// folder. Returns 1.
DWORD WINAPI DriverInstallThread(LPVOID stage);
// The same for a given package folder (ending in a backslash), from where it lies.
void RunDriverInstallers(const std::wstring& packageFolder);
// The same from the stage: the root's files and DrvResource are staged before their programs start, and
// SetupHelper.exe is given the staged folder it runs from. Nothing more starts once a file was refused.
void RunStagedDriverInstallers(PackageStage& stage);
// The helper service's installer of an uninstaller copy (ending in a backslash), when the copy has one: what
// it registers then names the copy, which stays, rather than the staging folder it was made in.
void RunServiceInstallerOf(const std::wstring& copyFolder);
