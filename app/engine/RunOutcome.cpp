#include "engine/RunOutcome.h"

#include "engine/CommandLine.h"
#include "engine/RestartMarker.h"

namespace {

ExitCode ExitCodeOfOutcome(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::kRunCompleted:
      return {kExitSuccess, "the run did everything asked"};
    case StartOutcome::kRestartRequired:
      return {kExitSuccessRestartRequired,
              "the run did everything asked; Windows must restart before the setup program runs again"};
    case StartOutcome::kRestartStarted:
      return {kExitRestartStarted, "the run did everything asked, and Windows is restarting as the user chose"};
    case StartOutcome::kShowWindow:
    case StartOutcome::kLeftWithoutRun:
      return {kExitUserExit, "the window was left without a run"};
    case StartOutcome::kAppsFailed:
      return {kExitFailure, "the install or uninstall of at least one application failed"};
    case StartOutcome::kFolderRefused:
      return {kExitFailure,
              "the install folder is not on a local fixed disk, could not be made, or lies in a folder others than "
              "administrators can change; nothing was installed"};
    case StartOutcome::kAppsRunning:
      return {kExitFailure, "the suite's running programs could not be closed; nothing was changed"};
    case StartOutcome::kNoDataFolder:
      return {kExitFailure, "the data folder could not be made or opened; nothing was changed"};
    case StartOutcome::kNotRegistered:
      return {kExitFailure,
              "the applications were handled, but the suite's uninstaller could not be put in place; its "
              "registration was left as it was"};
    case StartOutcome::kUnexpectedError:
      return {kExitFailure, "an unexpected error ended the program"};
    case StartOutcome::kSuiteNotInstalled:
      return {kExitUnknownProduct, "uninstall asked for, but the suite is not installed"};
    case StartOutcome::kModelUnsupported:
      return {kExitPlatformUnsupported, "the board is not supported"};
    case StartOutcome::kRestartPending:
      return {kExitRestartRequired, "Windows must restart to finish an earlier run; nothing was done"};
    case StartOutcome::kInvalidCommandLine:
      return {kExitInvalidCommandLine, "the command line is refused; nothing was done"};
    case StartOutcome::kPackageRefused:
      return {kExitFailure,
              "a program or library of the package is not listed or signed as the package must be; it was not "
              "used, and no application was installed or uninstalled"};
    case StartOutcome::kAlreadyRunning:
      return {kExitAlreadyRunning, "another instance of the setup program is running"};
    case StartOutcome::kDiskFull:
      return {kExitDiskFull,
              "a drive the run writes to lacks room (the log names it): refused before any change, an "
              "application's setup failed on a full install folder's drive, or the uninstaller copy ran out of "
              "space and the previous copy and registration were left as they were"};
    case StartOutcome::kInstallerBusy:
      return {kExitAlreadyRunning,
              "Windows Installer stayed busy with another installation; the run stopped before the next "
              "application's setup"};
    case StartOutcome::kNothingOffered:
      return {kExitFailure,
              "none of the applications named is offered on this machine (a support library hides it); nothing "
              "was changed"};
    case StartOutcome::kDataFolderOpenToOthers:
      return {kExitFailure, "the uninstaller's folder can be changed by others; nothing was run from it"};
  }
  return {kExitFailure, "an unexpected error ended the program"};
}

}  // namespace

ExitCode ExitCodeOf(StartOutcome outcome, bool anyFileRefused) {
  const ExitCode exit = ExitCodeOfOutcome(outcome);
  if (anyFileRefused && exit.code != kExitFailure) {
    return {kExitFailure,
            "a program or library of the package is not listed or signed as the package must be; it was not used"};
  }
  return exit;
}

StartOutcome OutcomeOfRun(RunResult result, bool restartStarted) {
  switch (result) {
    case RunResult::kCompleted:
      if (restartStarted) return StartOutcome::kRestartStarted;
      return IsRestartPending() ? StartOutcome::kRestartRequired : StartOutcome::kRunCompleted;
    case RunResult::kAppsFailed:
      return StartOutcome::kAppsFailed;
    case RunResult::kAppsRunning:
      return StartOutcome::kAppsRunning;
    case RunResult::kFolderRefused:
      return StartOutcome::kFolderRefused;
    case RunResult::kNoDataFolder:
      return StartOutcome::kNoDataFolder;
    case RunResult::kNotRegistered:
      return StartOutcome::kNotRegistered;
    case RunResult::kInstallerBusy:
      return StartOutcome::kInstallerBusy;
    case RunResult::kDiskFull:
      return StartOutcome::kDiskFull;
  }
  return StartOutcome::kAppsFailed;
}
