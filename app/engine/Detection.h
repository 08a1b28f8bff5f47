#pragma once
// What the start-up found, in one value: the run and the window read it instead of asking again. The
// records after the support libraries and the installed state are the engine's (CSetupManager); the
// start's selection is resolved against those same records.

#include <string>
#include <vector>

#include "engine/AppInfo.h"
#include "engine/CommandLine.h"

struct Detection {
  std::string dataFolder;        // the common data folder, made ready; empty when none could be made
  bool restartPending = false;   // an earlier run's marker: nothing may start
  bool boardSupported = false;   // the model check's answer (false also when a package file was refused)
  int registeredApps = 0;        // uninstall: the applications the suite key holds as installed
  bool suiteRegistered = false;  // uninstall: the suite's installed-programs entry is there
  // Repair: the applications the suite key holds as installed, the central one included.
  std::vector<AppId> registered;
  // The start's selection (/apps=, /loadinf=, -a or the default marks), each a record's identity, in the
  // records' order.
  std::vector<AppId> selection;
  // The /apps= names no record has: the package has them, a support library hides them here.
  std::vector<std::wstring> notOffered;

  // Only hidden names were asked for: a run would do nothing that was asked.
  [[nodiscard]] bool NothingAskedIsOffered(const StartSwitches& switches) const {
    return !notOffered.empty() && notOffered.size() == switches.apps.size();
  }
};

// Fills found's selection and notOffered from the switches and the records, with the one name comparison.
// A repair's selection is what its plan repairs (IsRepaired, with found.registered).
void ResolveSelection(const StartSwitches& switches, const std::vector<_ORVO_SUITE_APP_INFOW>& records,
                      Detection& found);
