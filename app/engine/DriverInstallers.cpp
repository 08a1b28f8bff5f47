#include "engine/DriverInstallers.h"

#include "engine/ProgramRunner.h"
#include "system/Clock.h"
#include "system/ProgramPath.h"

void RunDriverInstallers(const std::wstring& packageFolder) {
  RunProgram(packageFolder + L"SetupHelper.exe", packageFolder, true, false);
  // The parameter text starts with a space of its own: the command lines hold two before "-i".
  RunProgram(packageFolder + L"DrvResource\\VNIO2\\InstDrv.exe", L" -i", true, false);
  RunProgram(packageFolder + L"DrvResource\\VNIO3\\InstDrv.exe", L" -i", true, false);
  rook::GetClock().Sleep(100);
  RunProgram(packageFolder + L"DrvResource\\KPRT\\kpIns.exe", L"", true, false);
}

DWORD WINAPI DriverInstallThread(LPVOID /*form*/) {
  try {
    RunDriverInstallers(GetProgramFolderW());
  } catch (...) {
    // Nothing may cross the thread boundary; the installers are best effort anyway.
  }
  return 1;
}
