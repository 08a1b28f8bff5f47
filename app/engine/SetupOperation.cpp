#include "engine/SetupOperation.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/PackageFile.h"
#include "engine/PackageStage.h"
#include "engine/SuiteKeys.h"
#include "engine/WindowsInstallerWait.h"
#include "system/Clock.h"
#include "system/FileExists.h"
#include "system/LogSink.h"
#include "system/ProcessList.h"
#include "system/ShellLibrary.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"

namespace {

constexpr DWORD kServicePollMs = 500;
constexpr DWORD kServicePollLimitMs = 2000;
constexpr DWORD kSettleMs = 3000;
constexpr DWORD kHelperProcessLimitMs = 180000;
constexpr DWORD kHelperPassPauseMs = 200;
constexpr DWORD kAnswerFilePauseMs = 1000;
constexpr int kAnswerFilePauses = 300;

// Starts the program hidden and waits for it to end: kSetupDone, or kSetupNotStarted when it could not be
// started, kSetupRefused when a program of the package failed its check. A start that yields no process
// handle (the shell handed the file to a running program) is not waited for. exitCode gets the program's
// exit code (0 when there is none to read).
SetupResult RunHiddenAndWait(const std::wstring& file, const std::wstring& params, bool fromPackage, DWORD& exitCode) {
  exitCode = 0;
  rook::Log(L"Starting \"" + file + L"\" " + params);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // No error box from the shell: a silent run must not stop on a missing setup program.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"Open";
  info.lpFile = file.c_str();
  info.lpParameters = params.c_str();
  info.nShow = SW_HIDE;
  // A setup of the package works in its own folder, not wherever this program was started from.
  const std::wstring folder = file.substr(0, file.find_last_of(L'\\') + 1);
  if (fromPackage && !folder.empty()) info.lpDirectory = folder.c_str();
  // A setup program of the package is held from its check until the shell has started it: what runs is
  // what was checked. An uninstaller lies where its application's setup put it, in a folder only
  // administrators may change.
  std::unique_ptr<HeldPackageFile> program;
  if (fromPackage) {
    program = std::make_unique<HeldPackageFile>(file);
    if (program->Refused()) return kSetupRefused;  // logged and told already
    if (!program->Usable()) {
      rook::Log(L"Could not be started (system error " + std::to_wstring(program->Error()) + L"): " + file);
      ::SetLastError(program->Error());
      return kSetupNotStarted;
    }
  }
  const auto execute = rook::ShellExport<decltype(&::ShellExecuteExW)>("ShellExecuteExW");
  if (execute == nullptr) ::SetLastError(ERROR_MOD_NOT_FOUND);
  if (execute == nullptr || !execute(&info)) {
    const DWORD error = ::GetLastError();
    rook::Trace("Failed to start %ls (%lu)", file.c_str(), error);
    rook::Log(L"Could not be started (system error " + std::to_wstring(error) + L"): " + file);
    ::SetLastError(error);
    return kSetupNotStarted;
  }
  program.reset();
  rook::ScopedHandle process(info.hProcess);
  if (!process) {
    rook::Log(L"Started without a process to wait for: " + file);
    return kSetupDone;
  }
  rook::GetClock().Wait(process.Get(), INFINITE);
  if (::GetExitCodeProcess(process.Get(), &exitCode)) {
    rook::Log(L"Ended with exit code " + std::to_wstring(exitCode) + L": " + file);
  } else {
    exitCode = 0;
  }
  return kSetupDone;
}

const char* ServiceStateName(DWORD state) {
  switch (state) {
    case SERVICE_START_PENDING:
      return "START_PENDING";
    case SERVICE_STOP_PENDING:
      return "STOP_PENDING";
    case SERVICE_RUNNING:
      return "RUNNING";
    case SERVICE_CONTINUE_PENDING:
      return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING:
      return "PAUSE_PENDING";
    case SERVICE_PAUSED:
      return "PAUSED";
    default:
      return nullptr;
  }
}

// Set + four characters + ".tmp": the helper copies an InstallShield setup leaves running.
bool IsTemporarySetupName(const wchar_t* name) {
  return std::wcsncmp(name, L"Set", 3) == 0 && std::wcslen(name) >= 11 && std::wcsncmp(name + 7, L".tmp", 4) == 0;
}

// The temporary folder the setup programs inherit, in its long form; empty when it cannot be read.
std::wstring TemporaryFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return {};
  return rook::LongFolderForm(temp);
}

}  // namespace

BasicSetupOperation::~BasicSetupOperation() = default;

void BasicSetupOperation::StopCompatibilityService() {
  rook::ScopedScHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager) {
    rook::Log("Compatibility service PcaSvc: the service control manager could not be opened");
    return;
  }
  rook::ScopedScHandle service(::OpenServiceA(manager.Get(), "PcaSvc", SERVICE_ALL_ACCESS));
  rook::Log(service ? "Compatibility service PcaSvc: stopping" : "Compatibility service PcaSvc: not present");
  SERVICE_STATUS status = {};
  if (service) ::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  for (DWORD polled = 0; status.dwCurrentState != SERVICE_STOPPED && polled < kServicePollLimitMs;
       polled += kServicePollMs) {
    if (service) ::ControlService(service.Get(), SERVICE_CONTROL_INTERROGATE, &status);
    if (const char* name = ServiceStateName(status.dwCurrentState)) rook::Trace("%s", name);
    rook::GetClock().Sleep(kServicePollMs);
  }
  rook::Trace("Finish STOP");
  rook::GetClock().Sleep(kServicePollMs);
}

bool BasicSetupOperation::WaitForSetupProcesses() {
  rook::GetClock().Sleep(kSettleMs);
  for (bool firstPass = true;; firstPass = false) {
    // Whatever a pass met, the next one does not follow at full speed.
    if (!firstPass) rook::GetClock().Sleep(kHelperPassPauseMs);
    std::vector<DWORD> ids;
    if (!rook::ListProcessIds(ids)) return true;
    // The helpers run from this run's temporary folder, in this session: a program of that name elsewhere,
    // or another user's, cannot keep the run waiting.
    const std::wstring temp = TemporaryFolder();
    if (temp.empty()) return true;
    bool found = false;
    for (const DWORD pid : ids) {
      if (pid == 0 || !rook::IsInOwnSession(pid)) continue;
      // Enough to read its program's path and to wait for it.
      rook::ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
      if (!process) continue;
      // An ended process stays listed while any program holds a handle to it; it is no helper at work.
      if (::WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) continue;
      const std::wstring path = rook::GetProcessImagePath(process.Get());
      if (!rook::IsPathBelow(path, temp)) continue;
      const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
      if (!IsTemporarySetupName(name.c_str())) continue;
      found = true;
      rook::Log(L"Waiting for the temporary setup process " + name + L" (process " + std::to_wstring(pid) + L")");
      if (rook::GetClock().Wait(process.Get(), kHelperProcessLimitMs) == WAIT_TIMEOUT) {
        rook::Log(L"Still running after 180 s: " + name + L" (process " + std::to_wstring(pid) + L")");
        return false;
      }
    }
    if (!found) return true;
  }
}

bool BasicSetupOperation::WaitForFileRemoval(const std::wstring& path) {
  int pauses = 0;
  while (rook::FileExists(path)) {
    if (pauses == 0) rook::Log(L"Waiting for the answer file to go: " + path);
    ++pauses;
    rook::GetClock().Sleep(kAnswerFilePauseMs);
    if (pauses >= kAnswerFilePauses) {
      rook::Log(L"Answer file still there after 300 pauses of 1 s: " + path);
      return false;
    }
  }
  if (pauses > 0) rook::Log(L"Answer file gone after " + std::to_wstring(pauses) + L" pause(s) of 1 s: " + path);
  return true;
}

SetupResult InstallOperation::Execute(const std::wstring& target, bool) {
  if (target.empty()) return kSetupNothingToDo;
  StopCompatibilityService();
  if (GetInstallLogPath().empty()) {
    rook::Log(L"Not started, there is no data folder for its log: " + target);
    return kSetupNotStarted;
  }
  const std::wstring params = L"-s -f2\"" + GetInstallLogPath() + L"\"";
  bool refused = false;
  const std::wstring program = m_stage != nullptr ? m_stage->StageContaining(target, &refused) : target;
  if (refused) return kSetupRefused;  // logged and told already
  if (program.empty()) {
    rook::Log(L"Not started, its folder could not be staged: " + target);
    return kSetupNotStarted;
  }
  const SetupResult started = RunWhenWindowsInstallerIsFree(
      program, [&](DWORD& exitCode) { return RunHiddenAndWait(program, params, true, exitCode); });
  if (started != kSetupDone) return started;
  (void)WaitForSetupProcesses();
  return kSetupDone;
}

SetupResult UnInstallOperation::Execute(const std::wstring& target, bool removeAll) {
  if (target.empty()) return kSetupNothingToDo;
  StopCompatibilityService();

  std::wstring path;
  {
    rook::RegAccessor key;
    // Wide: an uninstaller below a folder the ANSI code page cannot spell still starts.
    if (!key.OpenForRead(HKEY_LOCAL_MACHINE, suite::kSuiteKey + ToAnsiString(target)) ||
        !key.ReadStringW(L"Uninstall", path)) {
      rook::Log(L"No uninstaller registered for " + target);
      return kSetupUninstallerUnknown;
    }
  }
  if (path.empty()) {
    rook::Log(L"No uninstaller registered for " + target);
    return kSetupUninstallerUnknown;
  }

  const std::wstring answerFile = path.substr(0, path.find_last_of(L'\\') + 1) + L"setup.iss";
  std::wstring params = L"-s -u ";
  if (removeAll) params += L"-removeall ";
  params += L"-f1\"" + answerFile + L"\"";
  const SetupResult ran = RunWhenWindowsInstallerIsFree(
      path, [&](DWORD& exitCode) { return RunHiddenAndWait(path, params, false, exitCode); });
  if (ran == kSetupInstallerBusy) return ran;
  if (ran != kSetupDone) return kSetupNotStarted;

  if (!WaitForSetupProcesses()) return kSetupHelperTimeout;
  return WaitForFileRemoval(answerFile) ? kSetupDone : kSetupAnswerFileLeft;
}

const std::wstring& GetInstallLogPath() {
  // Never a bare "install.log": that would be a file wherever each setup program stands.
  static std::wstring path;
  if (path.empty()) {
    const std::string folder = GetCommonDataFolderPath();
    if (!folder.empty()) path = ToWideString(folder) + L"install.log";
  }
  return path;
}

void RestartCompatibilityService() {
  rook::ScopedScHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager) return;
  rook::ScopedScHandle service(::OpenServiceA(manager.Get(), "PcaSvc", SERVICE_ALL_ACCESS));
  if (service) ::StartServiceA(service.Get(), 0, nullptr);
}
