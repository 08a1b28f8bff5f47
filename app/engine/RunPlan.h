#pragma once
// Every decision of an install or uninstall run, made before anything runs: a pure function of the
// application records and the request. CSetupRun logs the plan, then applies it in order; the plan has no
// Windows in it, so its rules are tested on the host.

#include <string>
#include <vector>

#include "engine/AppInfo.h"

enum class RunMode { kInstall, kUninstall };

// What a run takes from its caller, read before the run starts: the list is not read during a run.
struct RunRequest {
  std::vector<AppId> selected;  // the applications to install or uninstall, each a record's
  std::string suiteVersion;     // version.ini's "version": the suite key's version sub-key
  // Install: a repair (/repair), which takes every installed application instead of the selection.
  bool repair = false;
  // Repair: the applications the suite key holds as installed ("AppSetup" and "Uninstall"), whether or not
  // their files are still there to give an installed version.
  std::vector<AppId> registered;
};

// One application's setup program in the run.
struct RunStep {
  AppId app;                  // "Keystone" for the central application
  bool listed = true;         // false for the central application, which is never listed
  std::wstring setupPath;     // install: its setup program in the package; empty on an uninstall
  std::wstring shownName;     // what the status line names
  bool removeAll = false;     // uninstall with the remove-all switch ("DowngradeNotify" is 1)
  bool copySetupIni = false;  // after the install: the package's Setup.ini over the suite's (a "UUID" is set)
};

// A record a repair leaves alone, and why.
struct LeftOut {
  AppId app;
  std::wstring why;
};

struct RunPlan {
  RunMode mode = RunMode::kInstall;
  // Install asked as a repair: the central application and every installed application run again at the
  // package's version, and the suite is registered anew, even when every version is the installed one.
  bool repair = false;
  std::vector<LeftOut> leftOut;  // repair: installed applications that do not run, in list order
  // Install: nothing selected and the central application at the installed version; a run would only
  // repeat what is there (and leave a restart pending for it). Nothing below happens then.
  bool nothingToDo = false;
  // Install: an install folder on a share or a removable drive refuses the run before any change.
  bool checkInstallFolder = false;
  bool closeRunningApps = false;      // the suite's programs are closed first; the run stops if one stays
  bool prepareInstallFolder = false;  // install: its levels made with the rules of Program Files
  bool leaveMarker = false;           // the pending-restart marker
  bool recordInstallFolder = false;   // install: "RootPath" and the board's model type in the suite key
  std::vector<RunStep> steps;         // in the order they run
  // Install with the central application: the suite key's digit-led sub-keys give way to one named
  // versionKey (none when it is empty), once the run has gone through with no application failed.
  bool resetVersionKey = false;
  std::string versionKey;
  // Install: the uninstaller copy, the shortcuts and the installed-programs entry, unless every step failed.
  bool registerSuite = false;
  // Uninstall of every listed application: the shortcuts, the entry, the suite key and the data folder go
  // after the run, once no application is registered any more.
  bool removeSuite = false;
};

// Whether a package replaces what is installed: nothing installed, or an installed version that sorts below
// the package's. Plain code-unit order, as the suite has always compared its versions: 1.10 sorts below 1.9.
[[nodiscard]] bool IsOutdated(const _ORVO_SUITE_APP_INFOW& record);
// The central application is installed again unless the installed one is newer (equal versions: again).
[[nodiscard]] bool IsKeystoneToInstall(const _ORVO_SUITE_APP_INFOW& keystone);

// Whether a repair runs the record's setup: it is installed (registered, or an installed version is there)
// and the installed version is not newer than the package's (a repair never downgrades).
[[nodiscard]] bool IsRepaired(const _ORVO_SUITE_APP_INFOW& record, const std::vector<AppId>& registered);

// Install: the central application first when its slot holds one to install (then the version key), then
// every selected record in list order but one named as the central application; a repair takes every
// record IsRepaired says instead of the selection, and always has something to do. Uninstall: every selected
// record in list order, then the central application when every record was selected (also for an empty
// list) and it is registered (its slot names it).
[[nodiscard]] RunPlan PlanRun(RunMode mode, const std::vector<_ORVO_SUITE_APP_INFOW>& records,
                              const _ORVO_SUITE_APP_INFOW& keystone, const RunRequest& request);

// The plan as the log tells it before the run: one line per decision and per step, in the order they apply.
[[nodiscard]] std::vector<std::wstring> DescribePlan(const RunPlan& plan);
