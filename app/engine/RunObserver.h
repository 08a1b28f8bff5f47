#pragma once
// What an install or uninstall run reports while it goes. The run decides nothing about how it is shown:
// the window turns the events into its status line, list cells and progress bar, a silent run into almost
// nothing.

#include <windows.h>

#include <string>

#include "engine/AppInfo.h"
#include "engine/SetupOperation.h"

// How a run ended.
enum class RunResult {
  kCompleted,      // every selected application handled and the post-run work done
  kAppsFailed,     // the same, but the install or uninstall of at least one application failed
  kAppsRunning,    // the suite's programs could not be closed: nothing was changed
  kFolderRefused,  // the install folder is on a network or removable drive, could not be made, or lies in a
                   // folder others than administrators can change: nothing was installed
  kNoDataFolder,   // the common data folder could not be made or opened: nothing was changed
  kNotRegistered,  // every application handled, but the suite's uninstaller could not be put in place, so the
                   // suite was not registered (its previous registration stays)
  kInstallerBusy,  // stopped before an application's setup: Windows Installer stayed busy with another
                   // installation (what ran before stays, with the post-run work done; nothing when it was the first)
  kDiskFull,       // a drive the run writes to lacks room: refused before any change, an application failed on a
                   // full install folder's drive, or the uninstaller copy ran out of space (the previous copy and
                   // the registration then stay as they were)
};

// Why an application's install or uninstall counts as failed. The setup programs' own exit codes are not
// reliable enough to judge by; what they leave behind is.
enum class AppFailure {
  kNone,
  kNotStarted,  // install: its setup program could not be started
  kRefused,  // install: its setup program failed its check (not listed or signed as the package must be) and never ran
  kNotRegistered,    // install: its setup ended, but its sub-key of the suite key lacks "AppSetup" or "Uninstall"
  kUninstallResult,  // uninstall: the operation's result was not kSetupDone
  kInstallerBusy,    // Windows Installer stayed busy with another installation (result kSetupInstallerBusy)
};

// What a run does to a listed application (its row of the list).
enum class RowState { kInstalling, kInstalled, kUninstalling, kUninstalled };

// One application's setup program has run.
struct AppResult {
  AppId app;           // "Keystone" for the central application
  bool listed = true;  // false for the central application, which is never listed
  SetupResult result = kSetupNothingToDo;
  DWORD lastError = 0;  // the thread's last system error right after the setup program's run
  AppFailure failure = AppFailure::kNone;
  std::wstring missingValues;  // kNotRegistered: the values the sub-key lacks ("AppSetup", "Uninstall" or both)
};

// Events arrive on the run's thread, in the order of the run.
class RunObserver {
public:
  virtual ~RunObserver() = default;

  // The suite's programs are closed; steps applications will be handled, one progress step each.
  virtual void OnPreparing(int steps) = 0;
  // Listed applications only.
  virtual void OnRowState(const AppId& app, RowState state) = 0;
  // The setup program of the application shown as shownName starts.
  virtual void OnAppStarting(const AppId& app, const std::wstring& shownName) = 0;
  // Its setup program has run: one progress step done.
  virtual void OnAppFinished(const AppResult& result) = 0;
  // Every application has been handled; the post-run work follows.
  virtual void OnComplete() = 0;
  // The last event of every run.
  virtual void OnEnd(RunResult result) = 0;
};
