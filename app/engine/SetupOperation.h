#pragma once
// One install or uninstall of a single suite application: its own setup program run silently, then the
// waits for its helper processes and its answer file.

#include <cstdint>
#include <string>

class PackageStage;

// Results of an operation's Execute.
enum SetupResult : int32_t {
  kSetupNothingToDo = 0,         // empty target
  kSetupDone = 1,                // install ran; uninstall finished and its answer file is gone
  kSetupHelperTimeout = 2,       // a temporary setup process outlived its 180 s
  kSetupAnswerFileLeft = 3,      // "setup.iss" still there after 300 pauses of 1 s
  kSetupUninstallerUnknown = 4,  // no application sub-key or no "Uninstall" value
  kSetupNotStarted = 5,          // the setup program could not be started
  kSetupRefused = 6,  // the setup program was refused (not listed or signed as the package must be); never started
  kSetupInstallerBusy = 7,  // Windows Installer stayed busy with another installation: not started past
                            // /msiwait=, or its setup ended with 1618 after every retry
};

class BasicSetupOperation {
public:
  virtual ~BasicSetupOperation();
  [[nodiscard]] virtual SetupResult Execute(const std::wstring& target, bool removeAll) = 0;

protected:
  // Stops the Program Compatibility Assistant so it does not interfere with the silent setup.
  void StopCompatibilityService();
  // Waits for every temporary setup process (Set????.tmp); false when one outlived 180 s.
  [[nodiscard]] bool WaitForSetupProcesses();
  // Waits up to 300 s for the file to disappear; true once it is gone. Wide: a folder the ANSI code page
  // cannot spell would read as gone at once.
  [[nodiscard]] bool WaitForFileRemoval(const std::wstring& path);
};

// target = the setup program in the package; removeAll is ignored. Returns 0 for an empty target,
// kSetupNotStarted when the program could not be started, kSetupRefused when it failed its check (the run
// goes on either way), kSetupInstallerBusy when Windows Installer stayed busy (WindowsInstallerWait.h), else 1.
// Given a stage, the application's folder is staged first and its setup program starts from the copy, with
// its working folder there; a folder that cannot be staged starts nothing (kSetupRefused when a file in it
// was refused).
class InstallOperation : public BasicSetupOperation {
public:
  explicit InstallOperation(PackageStage* stage = nullptr) : m_stage(stage) {}
  [[nodiscard]] SetupResult Execute(const std::wstring& target, bool removeAll) override;

private:
  PackageStage* m_stage;
};

// target = the application's internal name (its sub-key of the suite key); removeAll adds "-removeall ".
class UnInstallOperation : public BasicSetupOperation {
public:
  [[nodiscard]] SetupResult Execute(const std::wstring& target, bool removeAll) override;
};

// <common data folder>\install.log, computed on first use and kept for the life of the process; empty
// (and asked again next time) while there is no data folder.
const std::wstring& GetInstallLogPath();

// Starts the Program Compatibility Assistant again; errors are ignored (it may already run).
void RestartCompatibilityService();
