#include "engine/RunPlan.h"

#include <cstddef>

#include "engine/SuiteKeys.h"

namespace {

constexpr const wchar_t* kKeystoneName = suite::kKeystoneNameW;

bool IsSelected(const RunRequest& request, const _ORVO_SUITE_APP_INFOW& record) {
  const AppId app = AppIdOf(record);
  for (const AppId& selected : request.selected) {
    if (selected == app) return true;
  }
  return false;
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool IsRegistered(const std::vector<AppId>& registered, const _ORVO_SUITE_APP_INFOW& record) {
  const AppId app = AppIdOf(record);
  for (const AppId& one : registered) {
    if (one == app) return true;
  }
  return false;
}

bool IsNewerInstalled(const _ORVO_SUITE_APP_INFOW& record) {
  return std::wstring(record.szInstalledVersion) > std::wstring(record.szVersion);
}

}  // namespace

// Versions compare as text, decided at the first character that differs: "3.2" ranks above "3.1".
// An equal version is not outdated.
bool IsOutdated(const _ORVO_SUITE_APP_INFOW& record) {
  return record.szInstalledVersion[0] == L'\0' ||
         std::wstring(record.szVersion) > std::wstring(record.szInstalledVersion);
}

// Unlike IsOutdated, an equal version passes too. An empty installed version needs no test of its
// own, since an empty string sorts before or equal to any other.
bool IsKeystoneToInstall(const _ORVO_SUITE_APP_INFOW& keystone) {
  return keystone.szSetupPath[0] != L'\0' &&
         std::wstring(keystone.szVersion) >= std::wstring(keystone.szInstalledVersion);
}

bool IsRepaired(const _ORVO_SUITE_APP_INFOW& record, const std::vector<AppId>& registered) {
  const bool installed = record.szInstalledVersion[0] != L'\0' || IsRegistered(registered, record);
  return installed && !IsNewerInstalled(record);
}

RunPlan PlanRun(RunMode mode, const std::vector<_ORVO_SUITE_APP_INFOW>& records, const _ORVO_SUITE_APP_INFOW& keystone,
                const RunRequest& request) {
  RunPlan plan;
  plan.mode = mode;
  if (mode == RunMode::kInstall) {
    plan.checkInstallFolder = true;
    const bool withKeystone = IsKeystoneToInstall(keystone);
    if (withKeystone) {
      RunStep step;
      step.app = AppIdOf(keystone);
      step.listed = false;
      step.setupPath = keystone.szSetupPath;
      step.shownName = keystone.szName;
      plan.steps.push_back(step);
    }
    plan.repair = request.repair;
    for (const _ORVO_SUITE_APP_INFOW& record : records) {
      if (std::wstring(record.szName) == kKeystoneName) continue;
      if (plan.repair) {
        if (!IsRepaired(record, request.registered)) {
          if (record.szInstalledVersion[0] != L'\0') {
            plan.leftOut.push_back({AppIdOf(record), L"its installed version " +
                                                         std::wstring(record.szInstalledVersion) +
                                                         L" is newer than the package's " + record.szVersion});
          }
          continue;
        }
      } else if (!IsSelected(request, record)) {
        continue;
      }
      RunStep step;
      step.app = AppIdOf(record);
      step.setupPath = record.szSetupPath;
      step.shownName = record.szDisplayName;
      step.copySetupIni = record.bHasUUID != 0;
      plan.steps.push_back(step);
    }
    // Only the central application at the version that is there: nothing would change.
    const bool keystoneCurrent = !withKeystone || std::wstring(keystone.szVersion) == keystone.szInstalledVersion;
    if (!plan.repair && plan.steps.size() == (withKeystone ? 1u : 0u) && keystoneCurrent) {
      plan.nothingToDo = true;
      plan.steps.clear();
      return plan;
    }
    plan.closeRunningApps = true;
    plan.prepareInstallFolder = true;
    plan.leaveMarker = true;
    plan.recordInstallFolder = true;
    plan.resetVersionKey = withKeystone;
    plan.versionKey = request.suiteVersion;
    plan.registerSuite = true;
    return plan;
  }

  plan.closeRunningApps = true;
  plan.leaveMarker = true;
  size_t selected = 0;
  for (const _ORVO_SUITE_APP_INFOW& record : records) {
    if (!IsSelected(request, record)) continue;
    ++selected;
    RunStep step;
    step.app = AppIdOf(record);
    step.shownName = record.szDisplayName;
    step.removeAll = record.bDowngradeNotify != 0;
    plan.steps.push_back(step);
  }
  // Every listed application goes, so the suite does. Only a central application that is registered: its
  // slot is empty otherwise, and an uninstall of what is not there would only fail.
  plan.removeSuite = selected == records.size();
  if (plan.removeSuite && keystone.szName[0] != L'\0') {
    RunStep step;
    step.app = AppId{kKeystoneName};
    step.listed = false;
    step.shownName = kKeystoneName;
    plan.steps.push_back(step);
  }
  return plan;
}

std::vector<std::wstring> DescribePlan(const RunPlan& plan) {
  const bool install = plan.mode == RunMode::kInstall;
  std::vector<std::wstring> lines;
  if (plan.repair) {
    lines.push_back(
        L"Plan: repair: the central application and every installed application again at the package's version");
  }
  for (const LeftOut& left : plan.leftOut) lines.push_back(L"Plan: " + left.app.name + L" left alone: " + left.why);
  if (plan.checkInstallFolder) lines.push_back(L"Plan: the install folder must be on a local fixed disk");
  if (plan.nothingToDo) {
    lines.push_back(L"Plan: nothing to do");
    return lines;
  }
  if (plan.closeRunningApps) lines.push_back(L"Plan: close the suite's running programs");
  if (plan.prepareInstallFolder) lines.push_back(L"Plan: prepare the install folder");
  if (plan.leaveMarker) lines.push_back(L"Plan: leave the restart marker");
  if (plan.recordInstallFolder) lines.push_back(L"Plan: record the install folder and the model type");
  const std::wstring of = L" of " + std::to_wstring(plan.steps.size()) + L": ";
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const RunStep& step = plan.steps[i];
    std::wstring line = L"Plan: step " + std::to_wstring(i + 1) + of + (install ? L"install " : L"uninstall ") +
                        step.app.name + (step.listed ? L"" : L" (the central application)");
    if (install) line += L" from " + step.setupPath;
    if (step.removeAll) line += L", with -removeall";
    if (step.copySetupIni) line += L", then its Setup.ini";
    lines.push_back(line);
  }
  if (plan.resetVersionKey) {
    lines.push_back(L"Plan: version key " + (plan.versionKey.empty() ? L"(none)" : Widen(plan.versionKey)) +
                    L", once no application failed");
  }
  if (plan.registerSuite) {
    lines.push_back(
        L"Plan: register the suite (uninstaller copy, shortcuts, installed-programs entry), unless every "
        L"application failed");
  }
  if (plan.removeSuite) {
    lines.push_back(
        L"Plan: remove the suite (shortcuts, installed-programs entry, suite key, data folder) once no "
        L"application is registered");
  } else if (!install) {
    lines.push_back(L"Plan: the suite stays registered");
  }
  return lines;
}
