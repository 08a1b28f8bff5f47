// The process entry: start counter, single-instance guard, the application object and its forms. Every
// way the program ends passes through here, so the forms' destructors (which start the compatibility
// service again) run exactly once whatever happened, and the exit code is decided in one place.
#include "SetupMain.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/CommandLine.h"
#include "engine/ProgramRunner.h"
#include "engine/SuiteKeys.h"
#include "gui/graphics/ImageLoader.h"
#include "system/DllSearch.h"
#include "system/Assert.h"
#include "system/DMI.h"
#include "system/LogFile.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"
#include "system/WinRegistry.h"
#include "text/VersionIni.h"
#include "vcl/Vcl.h"
#include "window/ErrorBoxes.h"
#include "window/Main.h"
#include "window/PopupMsg.h"

namespace {

constexpr char kInstanceMutex[] = "2DFD4EB9-2C7F-4CFA-A409-3F8D23140516";
constexpr wchar_t kLogPrefix[] = L"Orvo Suite III Setup_";

// Standard Windows installer exit codes, so deployment tools read the result as they read any setup's.
constexpr int kExitSuccess = 0;
constexpr int kExitUserExit = 1602;
constexpr int kExitFailure = 1603;
constexpr int kExitUnknownProduct = 1605;
constexpr int kExitAlreadyRunning = 1618;
constexpr int kExitPlatformUnsupported = 1633;
constexpr int kExitRestartStarted = 1641;
constexpr int kExitSuccessRestartRequired = 3010;
constexpr int kExitRestartRequired = 3017;

struct ExitCode {
  int code;
  const char* reason;
};

ExitCode ExitCodeOf(StartOutcome outcome) {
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
  }
  return {kExitFailure, "an unexpected error ended the program"};
}

int EndWith(const ExitCode& exit) {
  rook::Log("Exit code " + std::to_string(exit.code) + ": " + exit.reason);
  return exit.code;
}

// Sends the log to nowhere again before the file goes.
class LogScope {
public:
  explicit LogScope(rook::LogSink* sink) { rook::SetLogSink(sink); }
  ~LogScope() { rook::SetLogSink(nullptr); }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
};

// FILEVERSION of the program's own version resource, "a.b.c.d"; empty when there is none.
std::wstring ProgramVersion() {
  HRSRC info = ::FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
  HGLOBAL loaded = info != nullptr ? ::LoadResource(nullptr, info) : nullptr;
  const auto* bytes = static_cast<const BYTE*>(loaded != nullptr ? ::LockResource(loaded) : nullptr);
  if (bytes == nullptr) return {};
  const DWORD size = ::SizeofResource(nullptr, info);
  // The fixed part follows the header and the key "VS_VERSION_INFO", starting with its signature.
  for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, bytes + at, sizeof fixed);
    if (fixed.dwSignature != VS_FFI_SIGNATURE) continue;
    return std::to_wstring(HIWORD(fixed.dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed.dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(fixed.dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixed.dwFileVersionLS));
  }
  return {};
}

std::wstring UserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  return ::GetUserNameW(name, &size) ? name : L"unknown";
}

void LogProgramStart(const StartSwitches& switches) {
  rook::Log(L"Orvo Suite III Setup " + ProgramVersion() + L", suite version " + ReadVersionIni(L"common", L"version"));
  rook::Log(L"Program " + GetModulePathW() + L", process " + std::to_wstring(::GetCurrentProcessId()) + L", user " +
            UserName());
  rook::Log(std::wstring(L"Command line: ") + ::GetCommandLineW());
  std::wstring mode = switches.silent ? L"silent " : L"window, ";
  mode += switches.uninstall ? L"uninstall" : L"install";
  if (switches.silent && !switches.uninstall)
    mode += switches.selectAll ? L" of every application" : L" of what is outdated";
  std::wstring given;
  if (switches.uninstall) given += L" -u";
  if (switches.silent) given += L" -s";
  if (switches.selectAll) given += L" -a";
  rook::Log(L"Mode: " + mode + L" (switches:" + (given.empty() ? L" none" : given) + L")");
}

// In a silent run nobody can answer a box: what would show one goes to the log instead.
void LogDmiMessage(const char* text, const char* title) { rook::Log(std::string("SMBIOS: ") + title + ": " + text); }

[[noreturn]] void LogAssertion(const char* message) {
  rook::Log(message);
  ::ExitProcess(3);
}

std::wstring CurrentExceptionText() {
  try {
    throw;
  } catch (const vcl::Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return ToWideString(e.what());
  } catch (...) {
    return L"(no description)";
  }
}

}  // namespace

int SetupMain(HINSTANCE) {
  // Before anything loads a library by name: nothing planted beside the program or in the current folder.
  rook::RestrictDllSearch();

  const StartSwitches switches = ReadStartSwitches();
  // First of all, so that every step is told; the file outlives the forms.
  rook::LogFile log;
  wchar_t temp[MAX_PATH + 1] = {};
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  if (::GetTempPathW(MAX_PATH + 1, temp) > 0) (void)log.Create(temp, kLogPrefix, now);
  const LogScope logScope(&log);
  LogProgramStart(switches);

  if (switches.silent) {
    // No system error box for a missing or broken library or a crash either.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    (void)gs::SetDmiMessageHandler(&LogDmiMessage);
    (void)rook::SetAssertHandler(&LogAssertion);
  }

  // Closed when the entry function ends, as every accessor is.
  rook::RegAccessor suiteKey;
  if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
    DWORD starts = 0;
    (void)suiteKey.ReadDword("PCA", starts);
    (void)suiteKey.WriteDword("PCA", starts + 1);
    suiteKey.Flush();
  }

  // Held, never closed, until the process ends.
  ::CreateMutexA(nullptr, TRUE, kInstanceMutex);
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    return EndWith({kExitAlreadyRunning, "another instance of the setup program is running"});
  }

  // Before any thread may start an outside program. A silent run only logs a failed start.
  SetStartFailureHandler(switches.silent ? nullptr : &ShowStartFailure);

  StartOutcome outcome = StartOutcome::kShowWindow;
  vcl::TApplication application;  // owns the forms; they are freed when the entry function ends
  if (switches.silent) {
    application.SetExceptionHook([](const vcl::Exception& e) { rook::Log(L"Unexpected error: " + e.Message()); });
  }
  try {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(MainForm);
    // A refused start or a silent run is over once the main form is built: no popup, no window.
    if (MainForm->Outcome() == StartOutcome::kShowWindow) {
      vcl::Application->CreateForm(MsgDlg);
      // Both windows are built: what they did not use goes, and the image decoder with its thread and codecs.
      gs::ReleaseImageDecoder();
      vcl::Application->Run();
    }
    outcome = MainForm->FinishOutcome();
  } catch (...) {
    rook::Log(L"Unexpected error: " + CurrentExceptionText());
    if (!switches.silent) vcl::Application->HandleException();
    outcome = StartOutcome::kUnexpectedError;
  }
  return EndWith(ExitCodeOf(outcome));
}
