#pragma once
// The order of an install or uninstall run, decided before anything runs: a pure function of the
// application records and the request. CSetupRun applies the steps one after another; the plan has no
// Windows in it, so its rules are tested on the host.

#include <string>
#include <vector>

#include "engine/AppInfo.h"

enum class RunMode { kInstall, kUninstall };

// What a run takes from its caller, read before the run starts: the list is not read during a run.
struct RunRequest {
  std::vector<bool> checkedRows;  // row i of the list shows the engine's record i
  bool allChecked = false;        // every row was checked (an uninstall of everything removes the suite)
  std::string suiteVersion;       // version.ini's "version": the suite key's version sub-key
};

// One application's setup program in the run.
struct RunStep {
  int row = -1;                  // list row; -1 for the central application, which is never listed
  std::wstring name;             // internal name ("Keystone" for the central application)
  std::wstring target;           // install: the setup program in the package; uninstall: the name
  std::wstring shownName;        // what the status line names
  bool removeAll = false;        // uninstall with the remove-all switch ("DowngradeNotify" is 1)
  bool copySetupIni = false;     // after the install: the package's Setup.ini over the suite's (a "UUID" is set)
  bool resetVersionKey = false;  // after the install: the suite key's version sub-key becomes the suite's
};

struct RunPlan {
  RunMode mode = RunMode::kInstall;
  std::vector<RunStep> steps;  // in the order they run
  // Uninstall of every row: the suite key, its uninstall entry and the uninstaller go after the run, once
  // no application is registered any more.
  bool removeSuite = false;
};

// Whether a package replaces what is installed: nothing installed, or an installed version that sorts below
// the package's. Plain code-unit order, as the suite has always compared its versions: 1.10 sorts below 1.9.
[[nodiscard]] bool IsOutdated(const _ORVO_SUITE_APP_INFOW& record);
// The central application is installed again unless the installed one is newer (equal versions: again).
[[nodiscard]] bool IsKeystoneToInstall(const _ORVO_SUITE_APP_INFOW& keystone);

// The rows a run takes when nobody ticks them: an uninstall takes every row; an install takes every row
// with selectAll (-a), otherwise the outdated ones. The window's install list starts checked the same way.
[[nodiscard]] std::vector<bool> DefaultSelection(RunMode mode, const std::vector<_ORVO_SUITE_APP_INFOW>& records,
                                                 bool selectAll);

// Install: the central application first when its slot holds one to install (then the version key), then
// every checked row in list order but one named as the central application. Uninstall: every checked row
// in list order, then the central application when every row was checked (also for an empty list) and it is
// registered (its slot names it).
[[nodiscard]] RunPlan PlanRun(RunMode mode, const std::vector<_ORVO_SUITE_APP_INFOW>& records,
                              const _ORVO_SUITE_APP_INFOW& keystone, const RunRequest& request);
