#pragma once
// One install or uninstall run: close the suite's programs, leave the restart marker, record the install
// folder and model type, apply the run's plan (RunPlan: which setup programs run, in which order), then
// the post-run work. What happens is reported to a RunObserver; the run shows nothing itself.

#include <functional>
#include <optional>
#include <string>

#include "engine/AppInfo.h"
#include "engine/DiskSpace.h"
#include "engine/RunObserver.h"
#include "engine/RunPlan.h"

class CSetupHelper;
class CSetupManager;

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
  // Either of them, by mode.
  [[nodiscard]] RunResult Run(RunMode mode, const RunRequest& request, RunObserver& observer);
  // The drive that lacked room when the last run ended with kDiskFull.
  [[nodiscard]] const std::optional<SpaceShortage>& Shortage() const { return m_shortage; }

private:
  // Runs the step's setup program and judges its result.
  void RunStepProgram(RunMode mode, const RunStep& step, RunObserver& observer);
  // Leaves the version's sub-key as the suite key's only digit-led one.
  void ResetVersionKey(const std::string& version);
  // The install folder and the model type, written before the first setup program runs.
  void RecordInstallFolder();
  // Reports the end of a run that went through: completed, with failed applications, or not registered.
  RunResult End(RunObserver& observer, bool registered = true);
  // The run cannot go on without the common data folder: stops it before any change.
  RunResult StopWithoutDataFolder(RunObserver& observer);
  // Windows Installer stayed busy before the run's first setup: stops it with nothing pending.
  RunResult StopBeforeAnySetup(RunObserver& observer);
  // The install's drives lack room for the selection or the uninstaller copy: refused before any change.
  [[nodiscard]] bool RefuseWithoutRoom(const RunRequest& request);
  // After a failed install: its drive lacks room for the application, which is then why the run fails.
  void NoteInstallFolderShortage(const RunStep& step);

  CSetupManager& m_manager;
  CSetupHelper& m_helper;
  std::function<void()> m_storeModelType;
  int m_failures = 0;            // applications of the current run whose install or uninstall failed
  bool m_installerBusy = false;  // the current run stopped: Windows Installer stayed busy
  // The drive the current run lacked room on, or would have.
  std::optional<SpaceShortage> m_shortage;
};
