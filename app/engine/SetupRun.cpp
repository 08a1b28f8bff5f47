#include "engine/SetupRun.h"

#include <memory>
#include <utility>

#include "engine/AppCloser.h"
#include "engine/CutPoint.h"
#include "engine/DataFolder.h"
#include "engine/DiskSpace.h"
#include "engine/FolderOperations.h"
#include "engine/InstallFolder.h"
#include "engine/InstalledState.h"
#include "engine/RestartMarker.h"
#include "engine/RunJournal.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SuiteKeys.h"
#include "system/FileExists.h"
#include "system/LogSink.h"
#include "system/PathRoot.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "system/WinRegistry.h"

namespace {

// The names of the selected applications, for the log.
std::wstring SelectedNames(const RunRequest& request) {
  std::wstring names;
  for (const AppId& app : request.selected) names += (names.empty() ? L"" : L", ") + app.name;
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
  return Apply(Plan(mode, request), observer);
}

RunPlan CSetupRun::Plan(RunMode mode, const RunRequest& request) const {
  const bool install = mode == RunMode::kInstall;
  RunPlan plan = PlanRun(mode, m_manager.AppRecords(), m_manager.GetKeystoneInfo(), request);
  const bool withKeystone = !plan.steps.empty() && !plan.steps[install ? 0 : plan.steps.size() - 1].listed;
  if (install && request.repair) {
    RunRequest registered;
    registered.selected = request.registered;
    rook::Log(L"Repair run: central application " + std::wstring(withKeystone ? L"included" : L"not included") +
              L"; registered: " + SelectedNames(registered));
  } else if (install) {
    rook::Log(L"Install run: central application " + std::wstring(withKeystone ? L"included" : L"not included") +
              L"; selected: " + SelectedNames(request));
  } else {
    rook::Log(L"Uninstall run: selected: " + SelectedNames(request) +
              (withKeystone ? L"; then the central application" : L"; the central application stays"));
  }
  // What was decided, before anything of it happens.
  for (const std::wstring& line : DescribePlan(plan)) rook::Log(line);
  return plan;
}

RunResult CSetupRun::Apply(const RunPlan& plan, RunObserver& observer) {
  m_failures = 0;
  m_installerBusy = false;
  m_shortage.reset();
  const bool install = plan.mode == RunMode::kInstall;

  // The suite's programs run as administrator from there: never from a share or a removable drive.
  if (plan.checkInstallFolder && IsNetworkOrRemovable(m_manager.GetRootPath())) {
    (void)PrepareInstallFolder(m_manager.GetRootPath());  // says why in the log
    observer.OnEnd(RunResult::kFolderRefused);
    return RunResult::kFolderRefused;
  }
  if (plan.nothingToDo) {
    rook::Log("Nothing to do: every application is installed at the package's version");
    observer.OnPreparing(0);
    observer.OnComplete();
    return End(observer);
  }
  if (install && RefuseWithoutRoom(plan)) {
    observer.OnEnd(RunResult::kDiskFull);
    return RunResult::kDiskFull;
  }
  // The marker, the setups' log and the uninstaller all live there.
  const std::string dataFolderPath = GetCommonDataFolder();
  if (dataFolderPath.empty()) return StopWithoutDataFolder(observer);
  if (plan.closeRunningApps && !CloseRunningApps(m_manager.GetRootPath())) {
    observer.OnEnd(RunResult::kAppsRunning);
    return RunResult::kAppsRunning;
  }
  // From here the run changes the machine: a start that finds this mark knows the run never ended.
  const UnfinishedRunMark unfinished(install ? "install" : "uninstall");
  // Made here, before the setups make it with whatever rules its parent hands down.
  if (plan.prepareInstallFolder && PrepareInstallFolder(m_manager.GetRootPath()) != InstallFolderState::kReady) {
    observer.OnEnd(RunResult::kFolderRefused);
    return RunResult::kFolderRefused;
  }
  // A failed marker only means the next start is not refused: the run goes on.
  if (plan.leaveMarker) LogMarker(CreateRestartMarker());
  CutPoint("marker");
  std::unique_ptr<HeldFolder> dataFolder = HoldDataFolder();
  if (plan.recordInstallFolder) RecordInstallFolder();

  observer.OnPreparing(static_cast<int>(plan.steps.size()));
  for (const RunStep& step : plan.steps) {
    if (step.listed) observer.OnRowState(step.app, install ? RowState::kInstalling : RowState::kUninstalling);
    const int failuresBefore = m_failures;
    CutPoint("setup.before:" + ToAnsiString(step.app.name));
    RunStepProgram(plan.mode, step, observer);
    CutPoint("setup.after:" + ToAnsiString(step.app.name));
    if (install && m_failures != failuresBefore && !m_shortage) NoteInstallFolderShortage(step);
    if (m_installerBusy) {
      // Its setup never installed anything; before it, when it was the first, nothing of the run has.
      if (&step == &plan.steps.front()) return StopBeforeAnySetup(observer);
      break;
    }
    if (step.copySetupIni) CopySetupIniOf(step.app);
    // Whatever the setup program gave: a failure has been reported with its result.
    if (step.listed) observer.OnRowState(step.app, install ? RowState::kInstalled : RowState::kUninstalled);
  }
  // The suite's version is recorded once the run has gone through: detection rules read it.
  if (plan.resetVersionKey && m_failures == 0) {
    CutPoint("version.before");
    ResetVersionKey(plan.versionKey);
    CutPoint("version.after");
  }
  if (install && m_failures != 0) rook::Log("Version key left as it was: the run did not succeed");
  observer.OnComplete();
  dataFolder.reset();  // the post-run work replaces or deletes it, holding what it renames on its own

  if (plan.registerSuite) {
    // Nothing of the suite was installed: an entry and shortcuts for it would offer an uninstall of nothing.
    if (!plan.steps.empty() && m_failures == static_cast<int>(plan.steps.size())) {
      rook::Log("Suite not registered: every application's install failed; its registration stays as it was");
      return End(observer);
    }
    rook::TraceW(L"m_SetupHelper->InstallComplete(obj,path);");
    const bool registered = m_helper.InstallComplete(m_manager.GetRootPath(), dataFolderPath, m_failures == 0);
    if (m_helper.CopyShortage()) m_shortage = m_helper.CopyShortage();
    rook::TraceW(L"Complete();");
    return End(observer, registered);
  }
  if (plan.removeSuite) {
    // The suite key, the entry and the uninstaller are what a second try needs to find and remove an
    // application that failed: they go only once every application really has gone.
    if (!IsAnyAppInstalled()) {
      std::vector<std::string> appNames;
      for (const _ORVO_SUITE_APP_INFOW& record : m_manager.AppRecords())
        appNames.push_back(ToAnsiString(record.szName));
      m_helper.UninstallComplete(dataFolderPath, appNames);
    } else {
      rook::Log("Suite key, uninstall entry and uninstaller kept: an application is still registered");
    }
  }

  rook::TraceW(L"Complete();");
  return End(observer);
}

void CSetupRun::CopySetupIniOf(const AppId& app) {
  const std::vector<_ORVO_SUITE_APP_INFOW>& records = m_manager.AppRecords();
  for (size_t i = 0; i < records.size(); ++i) {
    if (AppIdOf(records[i]) == app) m_manager.CopySetupIni(static_cast<int32_t>(i));
  }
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
  const double sizeMb = SizeOf(step);
  const std::string root = m_manager.GetRootPath();
  const std::optional<uint64_t> freeMb = FreeMbOf(root);
  if (!freeMb || static_cast<double>(*freeMb) >= sizeMb) return;
  m_shortage = SpaceShortage{rook::PathRoot(root), "the install folder " + root, sizeMb, *freeMb};
  rook::Log(L"The install folder's drive ran out of space: " + DiskFullMessage(*m_shortage));
}

double CSetupRun::SizeOf(const RunStep& step) const {
  if (!step.listed) return m_manager.GetKeystoneInfo().dSize;
  for (const _ORVO_SUITE_APP_INFOW& record : m_manager.AppRecords()) {
    if (AppIdOf(record) == step.app) return record.dSize;
  }
  return 0.0;
}

bool CSetupRun::RefuseWithoutRoom(const RunPlan& plan) {
  // The window's "Space required": the central application and every selected application.
  double requiredMb = m_manager.GetKeystoneInfo().dSize;
  for (const RunStep& step : plan.steps) {
    if (step.listed) requiredMb += SizeOf(step);
  }
  // Named without making it: the check comes before any change.
  const std::string dataFolder = GetCommonAppDataBase() + suite::kDataSubFolder;
  // What the run has staged beside the data folder is part of the uninstaller copy already.
  const uint64_t packageBytes = FolderBytesOn(m_helper.PackageFolder(), dataFolder);
  std::wstring staged = ToWideString(dataFolder);
  staged.pop_back();
  staged += L".new\\";
  const uint64_t stagedBytes = rook::FolderExists(staged) ? FolderBytesOn(staged, dataFolder) : 0;
  m_shortage = CheckRunSpace(m_manager.GetRootPath(), requiredMb, dataFolder,
                             packageBytes > stagedBytes ? packageBytes - stagedBytes : 0);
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
  observer.OnAppStarting(step.app, step.shownName);
  AppResult result;
  result.app = step.app;
  result.listed = step.listed;
  // The engine's operation takes the setup program on an install, the registered name on an uninstall.
  result.result = m_manager.Execute(mode == RunMode::kInstall ? step.setupPath : step.app.name, step.removeAll);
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
    const std::string name = ToAnsiString(result.app.name);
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
  CutPoint("version.removed");
  if (version.empty()) return;
  rook::RegAccessor versionKey;
  const bool made = versionKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey + version, true, false);
  rook::Log((made ? "Version key: " : "Version key could not be made: ") + version);
}
