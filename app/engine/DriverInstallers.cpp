#include "engine/DriverInstallers.h"

#include "engine/PackageStage.h"
#include "engine/ProgramRunner.h"
#include "system/Clock.h"
#include "system/FileExists.h"
#include "system/LogSink.h"
#include "system/ProgramPath.h"

namespace {

void RunSetupHelper(const std::wstring& folder) { RunProgram(folder + L"SetupHelper.exe", folder, true, false); }

void RunDrvResourceInstallers(const std::wstring& folder) {
  // The parameter text starts with a space of its own: the command lines hold two before "-i".
  RunProgram(folder + L"DrvResource\\VNIO2\\InstDrv.exe", L" -i", true, false);
  RunProgram(folder + L"DrvResource\\VNIO3\\InstDrv.exe", L" -i", true, false);
  rook::GetClock().Sleep(100);
  RunProgram(folder + L"DrvResource\\KPRT\\kpIns.exe", L"", true, false);
}

}  // namespace

void RunDriverInstallers(const std::wstring& packageFolder) {
  RunSetupHelper(packageFolder);
  RunDrvResourceInstallers(packageFolder);
}

void RunStagedDriverInstallers(PackageStage& stage) {
  // A file that could not be staged is started all the same where it would lie: its failed start is told
  // as any missing installer's. A refused one is told already and starts nothing more.
  // The root's files are SetupHelper.exe's folder (and VnAcpi.dll's, loaded next).
  (void)stage.StageTopFiles();
  if (stage.AnyRefused()) return;
  RunSetupHelper(stage.Root());
  (void)stage.Stage(L"DrvResource");
  if (stage.AnyRefused()) return;
  RunDrvResourceInstallers(stage.Root());
}

void RunServiceInstallerOf(const std::wstring& copyFolder) {
  const std::wstring installer = copyFolder + L"DrvResource\\KPRT\\kpIns.exe";
  if (!rook::FileExists(installer)) return;
  rook::Log(L"The helper service registered again from the uninstaller copy: " + installer);
  RunProgram(installer, L"", true, false);
}

DWORD WINAPI DriverInstallThread(LPVOID stage) {
  try {
    if (stage != nullptr) {
      RunStagedDriverInstallers(*static_cast<PackageStage*>(stage));
    } else {
      RunDriverInstallers(GetProgramFolderW());
    }
  } catch (...) {
    // Nothing may cross the thread boundary; the installers are best effort anyway.
  }
  return 1;
}
