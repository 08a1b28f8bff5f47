#pragma once
// How the program's work ended, and the one mapping of that to the exit code. The start-up sequence, a run
// and the entry function each report an outcome; only ExitCodeOf turns one into a standard Windows
// installer exit code, so deployment tools read the result as they read any setup's.

#include "engine/RunObserver.h"

enum class StartOutcome {
  kShowWindow,              // start-up done: the window waits for the user
  kRestartPending,          // refused: Windows must restart first
  kModelUnsupported,        // refused: the motherboard does not support the suite
  kSuiteNotInstalled,       // refused: uninstall mode without an installed suite
  kLeftWithoutRun,          // the window was closed before any run
  kRunCompleted,            // a run did everything asked
  kRestartRequired,         // a run did everything asked; Windows must restart before the setup runs again
  kRestartStarted,          // a run did everything asked, and the restart the user asked for was started
  kAppsFailed,              // a run went through, but the install or uninstall of an application failed
  kAppsRunning,             // a run stopped because suite programs could not be closed
  kFolderRefused,           // a run stopped because the install folder is not on a local fixed disk or not safe
  kNoDataFolder,            // the common data folder could not be made or opened: nothing was changed
  kNotRegistered,           // a run handled every application, but the suite's uninstaller could not be put in place
  kUnexpectedError,         // an exception reached the entry function
  kInvalidCommandLine,      // refused before start-up: the command line is not understood
  kPackageRefused,          // a program or library of the package failed its check: the start stopped before the run
  kAlreadyRunning,          // refused before start-up: another instance holds the single-instance mutex
  kDataFolderOpenToOthers,  // the uninstaller copy's folder can be changed by others: nothing was run from it
  kNothingOffered,          // unattended: no application /apps= names is offered on this machine: nothing was run
  kInstallerBusy,           // a run stopped before an application's setup: Windows Installer stayed busy
  kDiskFull,                // a drive the run writes to lacked room (refused before any change, or the copy ran out)
};

// Standard Windows installer exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitDiskFull = 112;  // ERROR_DISK_FULL
inline constexpr int kExitUserExit = 1602;
inline constexpr int kExitFailure = 1603;
inline constexpr int kExitUnknownProduct = 1605;
inline constexpr int kExitAlreadyRunning = 1618;
inline constexpr int kExitPlatformUnsupported = 1633;
inline constexpr int kExitRestartStarted = 1641;
inline constexpr int kExitSuccessRestartRequired = 3010;
inline constexpr int kExitRestartRequired = 3017;

struct ExitCode {
  int code;
  const char* reason;  // the log's "Exit code N: reason"
};

// The exit code of an outcome. A refused file of the package was never used, so a run that otherwise went
// through did not do everything asked: anyFileRefused makes any other code 1603.
[[nodiscard]] ExitCode ExitCodeOf(StartOutcome outcome, bool anyFileRefused = false);

// How a run that ended is told: the run's marker keeps the program from running again until Windows
// restarts, which deployment tools learn now rather than from the next run's refusal.
[[nodiscard]] StartOutcome OutcomeOfRun(RunResult result, bool restartStarted);
