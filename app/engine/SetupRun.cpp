#include "engine/SetupRun.h"

#include <utility>

#include "engine/AppCloser.h"
#include "engine/DataFolder.h"
#include "engine/InstalledState.h"
#include "engine/RestartMarker.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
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

void LogMarker(bool created) {
  rook::Log(created ? "Restart marker in place: " + GetRestartMarkerPath()
                    : "Restart marker could not be made: " + GetRestartMarkerPath());
}

}  // namespace

CSetupRun::CSetupRun(CSetupManager& manager, CSetupHelper& helper, std::function<void()> storeModelType)
    : m_manager(manager), m_helper(helper), m_storeModelType(std::move(storeModelType)) {}

RunResult CSetupRun::Install(const RunRequest& request, RunObserver& observer) {
  m_failures = 0;
  const _ORVO_SUITE_APP_INFOW keystone = m_manager.GetKeystoneInfo();
  const bool hasKeystone = keystone.szSetupPath[0] != L'\0';
  rook::Log(L"Install run: central application " + std::wstring(hasKeystone ? L"included" : L"not included") +
            L"; selected: " + CheckedNames(m_manager, request));
  // The marker, the setups' log and the uninstaller all live there.
  const std::string dataFolder = GetCommonDataFolder();
  if (dataFolder.empty()) return StopWithoutDataFolder(observer);
  if (!CloseRunningApps(m_manager.GetRootPath())) {
    observer.OnEnd(RunResult::kAppsRunning);
    return RunResult::kAppsRunning;
  }
  // A failed marker only means the next start is not refused: the run goes on.
  LogMarker(CreateRestartMarker());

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

  int steps = hasKeystone ? 1 : 0;
  for (const bool checked : request.checkedRows) steps += checked ? 1 : 0;
  observer.OnPreparing(steps);

  if (hasKeystone) {
    InstallOneApp(-1, keystone, keystone.szName, observer);
    ResetVersionKey(request.suiteVersion);
  }

  const int rows = static_cast<int>(request.checkedRows.size());
  for (int i = 0; i < rows; ++i) {
    const _ORVO_SUITE_APP_INFOW info = m_manager.GetAppInfo(i);
    if (std::wstring(info.szName) == suite::kKeystoneNameW || !request.checkedRows[static_cast<size_t>(i)]) continue;
    observer.OnRowState(i, RowState::kInstalling);
    InstallOneApp(i, info, info.szDisplayName, observer);
    if (info.bHasUUID) m_manager.CopySetupIni(i);
    observer.OnRowState(i, RowState::kInstalled);
  }

  observer.OnComplete();

  rook::TraceW(L"m_SetupHelper->InstallComplete(obj,path);");
  const bool registered = m_helper.InstallComplete(m_manager.GetRootPath(), dataFolder);

  rook::TraceW(L"Complete();");
  return End(observer, registered);
}

RunResult CSetupRun::Uninstall(const RunRequest& request, RunObserver& observer) {
  m_failures = 0;
  const int rows = static_cast<int>(request.checkedRows.size());
  int checkedCount = 0;
  for (const bool checked : request.checkedRows) checkedCount += checked ? 1 : 0;
  // Also true for an empty list: the central application goes then.
  const bool allSelected = checkedCount == rows;
  rook::Log(L"Uninstall run: selected: " + CheckedNames(m_manager, request) +
            (allSelected ? L"; then the central application" : L"; the central application stays"));
  const std::string dataFolder = GetCommonDataFolder();
  if (dataFolder.empty()) return StopWithoutDataFolder(observer);
  if (!CloseRunningApps(m_manager.GetRootPath())) {
    observer.OnEnd(RunResult::kAppsRunning);
    return RunResult::kAppsRunning;
  }
  LogMarker(CreateRestartMarker());

  observer.OnPreparing(checkedCount + (allSelected ? 1 : 0));

  for (int i = 0; i < rows; ++i) {
    if (!request.checkedRows[static_cast<size_t>(i)]) continue;
    const _ORVO_SUITE_APP_INFOW info = m_manager.GetAppInfo(i);
    observer.OnRowState(i, RowState::kUninstalling);
    UninstallOneApp(i, info.szName, info.szDisplayName, info.bDowngradeNotify != FALSE, observer);
    // Whatever the uninstall gave: a failure has been reported with its result.
    observer.OnRowState(i, RowState::kUninstalled);
  }
  if (allSelected) UninstallOneApp(-1, suite::kKeystoneNameW, suite::kKeystoneNameW, false, observer);

  observer.OnComplete();

  // Uninstall runs happen in uninstall mode only, so every row checked means the whole suite goes, but only
  // once every application really has gone: the suite key, the entry and the uninstaller are what a
  // second try needs to find and remove one that failed.
  if (request.allChecked) {
    if (!IsAnyAppInstalled()) {
      m_helper.UninstallComplete(dataFolder);
    } else {
      rook::Log("Suite key, uninstall entry and uninstaller kept: an application is still registered");
    }
  }

  rook::TraceW(L"Complete();");
  return End(observer);
}

RunResult CSetupRun::End(RunObserver& observer, bool registered) {
  const RunResult result = m_failures != 0 ? RunResult::kAppsFailed
                           : registered    ? RunResult::kCompleted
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

void CSetupRun::InstallOneApp(int row, const _ORVO_SUITE_APP_INFOW& info, const std::wstring& shownName,
                              RunObserver& observer) {
  observer.OnAppStarting(row, shownName);
  AppResult result;
  result.row = row;
  result.name = info.szName;
  result.result = m_manager.Execute(info.szSetupPath, false);
  result.lastError = ::GetLastError();
  if (result.result == kSetupNotStarted) {
    result.failure = AppFailure::kNotStarted;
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

void CSetupRun::UninstallOneApp(int row, const std::wstring& name, const std::wstring& shownName, bool removeAll,
                                RunObserver& observer) {
  observer.OnAppStarting(row, shownName);
  AppResult result;
  result.row = row;
  result.name = name;
  result.result = m_manager.Execute(name, removeAll);
  result.lastError = ::GetLastError();
  if (result.result != kSetupDone) {
    result.failure = AppFailure::kUninstallResult;
    ++m_failures;
  }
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
