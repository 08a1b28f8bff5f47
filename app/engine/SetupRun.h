#pragma once
// One install or uninstall run in two calls: Plan decides everything (RunPlan) from the engine's records
// and the request and logs it; Apply carries the plan out in its order (close the suite's programs, the
// install folder, the marker, each setup program, the version key, the registration) and reports what
// happens to a RunObserver. The run shows nothing itself.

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
  // Either of them, by mode: Plan, then Apply.
  [[nodiscard]] RunResult Run(RunMode mode, const RunRequest& request, RunObserver& observer);
  // The drive that lacked room when the last run ended with kDiskFull.
  [[nodiscard]] const std::optional<SpaceShortage>& Shortage() const { return m_shortage; }

  // Every decision of the run, written to the log (one line each) before anything of it happens.
  [[nodiscard]] RunPlan Plan(RunMode mode, const RunRequest& request) const;
  // Carries the plan out. A failed application does not stop it; it makes the result kAppsFailed.
  [[nodiscard]] RunResult Apply(const RunPlan& plan, RunObserver& observer);

private:
  // The package's Setup.ini of the listed application over the suite's.
  void CopySetupIniOf(const AppId& app);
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
  [[nodiscard]] bool RefuseWithoutRoom(const RunPlan& plan);
  // After a failed install: its drive lacks room for the application, which is then why the run fails.
  void NoteInstallFolderShortage(const RunStep& step);
  // The size in MB its record claims for a step's application.
  [[nodiscard]] double SizeOf(const RunStep& step) const;

  CSetupManager& m_manager;
  CSetupHelper& m_helper;
  std::function<void()> m_storeModelType;
  int m_failures = 0;            // applications of the current run whose install or uninstall failed
  bool m_installerBusy = false;  // the current run stopped: Windows Installer stayed busy
  // The drive the current run lacked room on, or would have.
  std::optional<SpaceShortage> m_shortage;
};
