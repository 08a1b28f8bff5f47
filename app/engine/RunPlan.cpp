#include "engine/RunPlan.h"

#include <cstddef>

#include "engine/SuiteKeys.h"

namespace {

constexpr const wchar_t* kKeystoneName = suite::kKeystoneNameW;

bool IsChecked(const RunRequest& request, size_t row) {
  return row < request.checkedRows.size() && request.checkedRows[row];
}

}  // namespace

bool IsOutdated(const _ORVO_SUITE_APP_INFOW& record) {
  return record.szInstalledVersion[0] == L'\0' ||
         std::wstring(record.szVersion) > std::wstring(record.szInstalledVersion);
}

bool IsKeystoneToInstall(const _ORVO_SUITE_APP_INFOW& keystone) {
  return keystone.szSetupPath[0] != L'\0' &&
         std::wstring(keystone.szVersion) >= std::wstring(keystone.szInstalledVersion);
}

std::vector<bool> DefaultSelection(RunMode mode, const std::vector<_ORVO_SUITE_APP_INFOW>& records, bool selectAll) {
  std::vector<bool> selection;
  selection.reserve(records.size());
  for (const _ORVO_SUITE_APP_INFOW& record : records) {
    selection.push_back(mode == RunMode::kUninstall || selectAll || IsOutdated(record));
  }
  return selection;
}

RunPlan PlanRun(RunMode mode, const std::vector<_ORVO_SUITE_APP_INFOW>& records, const _ORVO_SUITE_APP_INFOW& keystone,
                const RunRequest& request) {
  RunPlan plan;
  plan.mode = mode;
  if (mode == RunMode::kInstall) {
    if (IsKeystoneToInstall(keystone)) {
      RunStep step;
      step.name = keystone.szName;
      step.target = keystone.szSetupPath;
      step.shownName = keystone.szName;
      step.resetVersionKey = true;
      plan.steps.push_back(step);
    }
    for (size_t i = 0; i < records.size(); ++i) {
      const _ORVO_SUITE_APP_INFOW& record = records[i];
      if (!IsChecked(request, i) || std::wstring(record.szName) == kKeystoneName) continue;
      RunStep step;
      step.row = static_cast<int>(i);
      step.name = record.szName;
      step.target = record.szSetupPath;
      step.shownName = record.szDisplayName;
      step.copySetupIni = record.bHasUUID != 0;
      plan.steps.push_back(step);
    }
    return plan;
  }

  size_t checked = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!IsChecked(request, i)) continue;
    ++checked;
    const _ORVO_SUITE_APP_INFOW& record = records[i];
    RunStep step;
    step.row = static_cast<int>(i);
    step.name = record.szName;
    step.target = record.szName;
    step.shownName = record.szDisplayName;
    step.removeAll = record.bDowngradeNotify != 0;
    plan.steps.push_back(step);
  }
  // Only a central application that is registered: its slot is empty otherwise, and an uninstall of what is
  // not there would only fail.
  if (checked == records.size() && keystone.szName[0] != L'\0') {
    RunStep step;
    step.name = kKeystoneName;
    step.target = kKeystoneName;
    step.shownName = kKeystoneName;
    plan.steps.push_back(step);
  }
  plan.removeSuite = request.allChecked;
  return plan;
}
