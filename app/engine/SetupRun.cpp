#include "engine/SetupRun.h"

#include <memory>
#include <utility>

#include "engine/AppCloser.h"
#include "engine/DataFolder.h"
#include "engine/DiskSpace.h"
#include "engine/FolderOperations.h"
#include "engine/InstallFolder.h"
#include "engine/InstalledState.h"
#include "engine/RestartMarker.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
#include "system/PathRoot.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "system/WinRegistry.h"

namespace {

// The names of the checked rows, for the log.
std::wstring CheckedNames(const CSetupManager& manager, const RunRequest& request) {
  std::wstring names;
  for (size_t i = 0; i < request.checkedRows.size(); ++i) {
    if (!request.checkedRows[i]) continue;
    names += (names.empty() ? L"" : L", ") + std::wstring(manager.GetAppInfo(static_cast<int32_t>(i)).szName);
  }
  return names.empty() ? L"none" : names;
}

// The data folder held for the run: it holds what the elevated uninstaller runs, and whoever may rename
// what the vendor folder holds must not swap it for a link meanwhile.
std::unique_ptr<HeldFolder> HoldDataFolder() {
  std::string folder = GetCommonDataFolder();
  if (folder.empty()) return nullptr;
  folder.pop_back();
  auto held = std::make_unique<HeldFolder>(folder);
  rook::Log((held->Held() ? "Data folder held for the run: " : "Data folder could not be held: ") + folder);
  return held;
}

void LogMarker(bool created) {
  rook::Log(created ? "Restart marker in place: " + GetRestartMarkerPath()
                    : "Restart marker could not be made: " + GetRestartMarkerPath());
}

}  // namespace

CSetupRun::CSetupRun(CSetupManager& manager, CSetupHelper& helper, std::function<void()> storeModelType)
    : m_manager(manager), m_helper(helper), m_storeModelType(std::move(storeModelType)) {}

RunResult CSetupRun::Install(const RunRequest& request, RunObserver& observer) {
  return Run(RunMode::kInstall, request, observer);
}

RunResult CSetupRun::Uninstall(const RunRequest& request, RunObserver& observer) {
  return Run(RunMode::kUninstall, request, observer);
}

RunResult CSetupRun::Run(RunMode mode, const RunRequest& request, RunObserver& observer) {
  m_failures = 0;
  m_installerBusy = false;
  m_shortage.reset();
  const bool install = mode == RunMode::kInstall;
  const RunPlan plan = PlanRun(mode, m_manager.AppRecords(), m_manager.GetKeystoneInfo(), request);
  const bool withKeystone = !plan.steps.empty() && plan.steps[install ? 0 : plan.steps.size() - 1].row < 0;
  if (install) {
    rook::Log(L"Install run: central application " + std::wstring(withKeystone ? L"included" : L"not included") +
              L"; selected: " + CheckedNames(m_manager, request));
  } else {
    rook::Log(L"Uninstall run: selected: " + CheckedNames(m_manager, request) +
              (withKeystone ? L"; then the central application" : L"; the central application stays"));
  }
  // The suite's programs run as administrator from there: never from a share or a removable drive.
  if (install && IsNetworkOrRemovable(m_manager.GetRootPath())) {
    (void)PrepareInstallFolder(m_manager.GetRootPath());  // says why in the log
    observer.OnEnd(RunResult::kFolderRefused);
    return RunResult::kFolderRefused;
  }
  // Nothing selected and the central application at the installed version: a run would only repeat what is
  // there (and leave a restart pending for it).
  const _ORVO_SUITE_APP_INFOW keystone = m_manager.GetKeystoneInfo();
  const bool keystoneCurrent = !withKeystone || std::wstring(keystone.szVersion) == keystone.szInstalledVersion;
  const bool onlyKeystone = plan.steps.size() == (withKeystone ? 1u : 0u);
  if (install && onlyKeystone && keystoneCurrent) {
    rook::Log("Nothing to do: every application is installed at the package's version");
    observer.OnPreparing(0);
    observer.OnComplete();
    return End(observer);
  }
  if (install && RefuseWithoutRoom(request)) {
    observer.OnEnd(RunResult::kDiskFull);
    return RunResult::kDiskFull;
  }
  // The marker, the setups' log and the uninstaller all live there.
  const std::string dataFolderPath = GetCommonDataFolder();
  if (dataFolderPath.empty()) return StopWithoutDataFolder(observer);
  if (!CloseRunningApps(m_manager.GetRootPath())) {
    observer.OnEnd(RunResult::kAppsRunning);
    return RunResult::kAppsRunning;
  }
  // Made here, before the setups make it with whatever rules its parent hands down.
  if (install && PrepareInstallFolder(m_manager.GetRootPath()) != InstallFolderState::kReady) {
    observer.OnEnd(RunResult::kFolderRefused);
    return RunResult::kFolderRefused;
  }
  // A failed marker only means the next start is not refused: the run goes on.
  LogMarker(CreateRestartMarker());
  std::unique_ptr<HeldFolder> dataFolder = HoldDataFolder();
  if (install) RecordInstallFolder();

  observer.OnPreparing(static_cast<int>(plan.steps.size()));
  bool resetVersionKey = false;
  for (const RunStep& step : plan.steps) {
    if (step.row >= 0) observer.OnRowState(step.row, install ? RowState::kInstalling : RowState::kUninstalling);
    const int failuresBefore = m_failures;
    RunStepProgram(mode, step, observer);
    if (install && m_failures != failuresBefore && !m_shortage) NoteInstallFolderShortage(step);
    if (m_installerBusy) {
      // Its setup never installed anything; before it, when it was the first, nothing of the run has.
      if (&step == &plan.steps.front()) return StopBeforeAnySetup(observer);
      break;
    }
    resetVersionKey = resetVersionKey || step.resetVersionKey;
    if (step.copySetupIni) m_manager.CopySetupIni(step.row);
    // Whatever the setup program gave: a failure has been reported with its result.
    if (step.row >= 0) observer.OnRowState(step.row, install ? RowState::kInstalled : RowState::kUninstalled);
  }
  // The suite's version is recorded once the run has gone through: detection rules read it.
  if (resetVersionKey && m_failures == 0) ResetVersionKey(request.suiteVersion);
  if (install && m_failures != 0) rook::Log("Version key left as it was: the run did not succeed");
  observer.OnComplete();
  dataFolder.reset();  // the post-run work replaces or deletes it, holding what it renames on its own

  if (install) {
    rook::TraceW(L"m_SetupHelper->InstallComplete(obj,path);");
    const bool registered = m_helper.InstallComplete(m_manager.GetRootPath(), dataFolderPath, m_failures == 0);
    if (m_helper.CopyShortage()) m_shortage = m_helper.CopyShortage();
    rook::TraceW(L"Complete();");
    return End(observer, registered);
  }
  if (plan.removeSuite) {
    // Uninstall runs happen in uninstall mode only, so every row checked means the whole suite goes, but
    // only once every application really has gone: the suite key, the entry and the uninstaller are what
    // a second try needs to find and remove one that failed.
    if (!IsAnyAppInstalled()) {
      std::vector<std::string> appNames;
      for (uint32_t i = 0; i < m_manager.GetAppCount(); ++i) {
        appNames.push_back(ToAnsiString(m_manager.GetAppInfo(static_cast<int32_t>(i)).szName));
      }
      m_helper.UninstallComplete(dataFolderPath, appNames);
    } else {
      rook::Log("Suite key, uninstall entry and uninstaller kept: an application is still registered");
    }
  }

  rook::TraceW(L"Complete();");
  return End(observer);
}

void CSetupRun::RecordInstallFolder() {
  {
    rook::RegAccessor suiteKey;
    if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
      const bool written = suiteKey.WriteString("RootPath", m_manager.GetRootPath());
      suiteKey.Flush();
      rook::Log((written ? "Install folder recorded: RootPath = " : "Install folder could not be recorded: ") +
                m_manager.GetRootPath());
    } else {
      rook::Log("Install folder not recorded: the suite key could not be opened");
    }
  }
  if (m_storeModelType) m_storeModelType();
}

RunResult CSetupRun::End(RunObserver& observer, bool registered) {
  const RunResult result = m_installerBusy   ? RunResult::kInstallerBusy
                           : m_shortage      ? RunResult::kDiskFull
                           : m_failures != 0 ? RunResult::kAppsFailed
                           : registered      ? RunResult::kCompleted
                                             : RunResult::kNotRegistered;
  observer.OnEnd(result);
  return result;
}

RunResult CSetupRun::StopWithoutDataFolder(RunObserver& observer) {
  // Checked again here: the folder may have gone while the window waited.
  rook::Log("Run stopped before any change: the data folder " + GetCommonAppDataBase() + suite::kDataSubFolder +
            " could not be made or opened");
  observer.OnEnd(RunResult::kNoDataFolder);
  return RunResult::kNoDataFolder;
}

void CSetupRun::NoteInstallFolderShortage(const RunStep& step) {
  // A setup that failed on a drive without room left for its application: the disk, not the setup, is why.
  const _ORVO_SUITE_APP_INFOW app = step.row >= 0 ? m_manager.GetAppInfo(step.row) : m_manager.GetKeystoneInfo();
  const std::string root = m_manager.GetRootPath();
  const std::optional<uint64_t> freeMb = FreeMbOf(root);
  if (!freeMb || static_cast<double>(*freeMb) >= app.dSize) return;
  m_shortage = SpaceShortage{rook::PathRoot(root), "the install folder " + root, app.dSize, *freeMb};
  rook::Log(L"The install folder's drive ran out of space: " + DiskFullMessage(*m_shortage));
}

bool CSetupRun::RefuseWithoutRoom(const RunRequest& request) {
  // The window's "Space required": the central application and every checked row.
  double requiredMb = m_manager.GetKeystoneInfo().dSize;
  for (size_t i = 0; i < request.checkedRows.size(); ++i) {
    if (request.checkedRows[i]) requiredMb += m_manager.GetAppInfo(static_cast<int32_t>(i)).dSize;
  }
  // Named without making it: the check comes before any change.
  const std::string dataFolder = GetCommonAppDataBase() + suite::kDataSubFolder;
  m_shortage = CheckRunSpace(m_manager.GetRootPath(), requiredMb, dataFolder,
                             FolderBytesOn(m_helper.PackageFolder(), dataFolder));
  if (!m_shortage) return false;
  rook::Log(L"Run refused before any change: " + DiskFullMessage(*m_shortage));
  return true;
}

RunResult CSetupRun::StopBeforeAnySetup(RunObserver& observer) {
  // A marker left for a run that installed nothing would refuse the deployment tool's next try with 3017.
  const std::string marker = GetRestartMarkerPath();
  if (!marker.empty() && ::DeleteFileA(marker.c_str()))
    rook::Log("Restart marker removed: no application was installed");
  observer.OnEnd(RunResult::kInstallerBusy);
  return RunResult::kInstallerBusy;
}

void CSetupRun::RunStepProgram(RunMode mode, const RunStep& step, RunObserver& observer) {
  observer.OnAppStarting(step.row, step.shownName);
  AppResult result;
  result.row = step.row;
  result.name = step.name;
  result.result = m_manager.Execute(step.target, step.removeAll);
  result.lastError = ::GetLastError();
  if (result.result == kSetupInstallerBusy) {
    result.failure = AppFailure::kInstallerBusy;
    m_installerBusy = true;
  } else if (mode == RunMode::kUninstall) {
    if (result.result != kSetupDone) result.failure = AppFailure::kUninstallResult;
  } else if (result.result == kSetupNotStarted) {
    result.failure = AppFailure::kNotStarted;
  } else if (result.result == kSetupRefused) {
    result.failure = AppFailure::kRefused;
  } else {
    // What the application's setup program leaves when it has installed: the uninstall run needs both.
    const std::string name = ToAnsiString(result.name);
    const bool hasAppSetup = !ReadAppRegValue(name, "AppSetup").empty();
    const bool hasUninstall = !ReadAppRegValue(name, "Uninstall").empty();
    if (!hasAppSetup || !hasUninstall) {
      result.failure = AppFailure::kNotRegistered;
      result.missingValues = !hasAppSetup && !hasUninstall ? L"\"AppSetup\" and \"Uninstall\""
                             : !hasAppSetup                ? L"\"AppSetup\""
                                                           : L"\"Uninstall\"";
    }
  }
  if (result.failure != AppFailure::kNone) ++m_failures;
  observer.OnAppFinished(result);
}

void CSetupRun::ResetVersionKey(const std::string& version) {
  rook::RegAccessor suiteKey;
  if (!suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) return;
  std::vector<std::string> names;
  if (suiteKey.SubKeyNames(names)) {
    for (const std::string& name : names) {
      if (!name.empty() && name[0] >= '0' && name[0] <= '9') (void)suiteKey.DeleteSubKeyTree(name);
    }
  }
  if (version.empty()) return;
  rook::RegAccessor versionKey;
  const bool made = versionKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey + version, true, false);
  rook::Log((made ? "Version key: " : "Version key could not be made: ") + version);
}
