#pragma once
// One install or uninstall run: close the suite's programs, leave the restart marker, record the install
// folder and model type, run the setup program of the central application and of each checked one, then
// the post-run work. What happens is reported to a RunObserver; the run shows nothing itself.

#include <functional>
#include <string>
#include <vector>

#include "engine/AppInfo.h"
#include "engine/RunObserver.h"

class CSetupHelper;
class CSetupManager;

// What a run takes from the window, read there before the run starts: the list is not read during a run.
struct RunRequest {
  std::vector<bool> checkedRows;  // row i of the list shows the engine's record i
  bool allChecked = false;        // every row was checked (an uninstall of everything removes the suite)
  std::string suiteVersion;       // version.ini's "version": the suite key's version sub-key
};

class CSetupRun {
public:
  // storeModelType writes the board's model type to the suite key; the run calls it after the install
  // folder was written.
  CSetupRun(CSetupManager& manager, CSetupHelper& helper, std::function<void()> storeModelType);

  // The install run: the central application first (when the package has one to install), then every
  // checked row in list order. A failed application does not stop the run; it makes the result kAppsFailed.
  [[nodiscard]] RunResult Install(const RunRequest& request, RunObserver& observer);
  // The uninstall run: every checked row in list order, then the central application when all were
  // checked.
  [[nodiscard]] RunResult Uninstall(const RunRequest& request, RunObserver& observer);

private:
  // Runs the record's setup program; shownName is what the status line names.
  void InstallOneApp(int row, const _ORVO_SUITE_APP_INFOW& info, const std::wstring& shownName, RunObserver& observer);
  void UninstallOneApp(int row, const std::wstring& name, const std::wstring& shownName, bool removeAll,
                       RunObserver& observer);
  // Leaves the version's sub-key as the suite key's only digit-led one.
  void ResetVersionKey(const std::string& version);
  // Reports the end of a run that went through: completed, with failed applications, or not registered.
  RunResult End(RunObserver& observer, bool registered = true);
  // The run cannot go on without the common data folder: stops it before any change.
  RunResult StopWithoutDataFolder(RunObserver& observer);

  CSetupManager& m_manager;
  CSetupHelper& m_helper;
  std::function<void()> m_storeModelType;
  int m_failures = 0;  // applications of the current run whose install or uninstall failed
};
