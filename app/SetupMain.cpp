// The process entry: start counter, single-instance guard, the application object and its forms. Every
// way the program ends passes through here, so the forms' destructors (which start the compatibility
// service again) run exactly once whatever happened, and the exit code is decided in one place.
#include "SetupMain.h"

#include <cstdlib>
#include <cwchar>
#include <cstring>
#include <exception>

#include "engine/AppNames.h"
#include "engine/CommandLine.h"
#include "engine/CutRecovery.h"
#include "engine/DataFolder.h"
#include "engine/InstanceGuard.h"
#include "engine/PackageFile.h"
#include "engine/ProgramRunner.h"
#include "engine/RunOutcome.h"
#include "engine/SuiteKeys.h"
#include "engine/WindowsInstallerWait.h"
#include "gui/graphics/ImageLoader.h"
#include "system/DllSearch.h"
#include "system/Assert.h"
#include "system/DMI.h"
#include "system/LogFile.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "vcl/Exception.h"
#include "vcl/Forms.h"
#include "window/ErrorBoxes.h"
#include "window/Main.h"
#include "window/PopupMsg.h"
#include "window/SkinFactory.h"

namespace {

constexpr char kInstanceMutex[] = "2DFD4EB9-2C7F-4CFA-A409-3F8D23140516";
constexpr char kGlobalInstanceMutex[] = "Global\\2DFD4EB9-2C7F-4CFA-A409-3F8D23140516";
constexpr wchar_t kInstanceNamespace[] = L"Orvo Suite III Setup";
constexpr wchar_t kLogPrefix[] = L"Orvo Suite III Setup_";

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
  std::wstring mode = !switches.MayShow() ? L"silent " : !switches.MayAsk() ? L"passive, " : L"window, ";
  mode += switches.uninstall ? L"uninstall" : switches.repair ? L"repair of everything installed" : L"install";
  if (!switches.apps.empty()) {
    mode += L" of the named applications";
  } else if (!switches.MayAsk() && !switches.uninstall && !switches.repair) {
    mode += switches.selectAll ? L" of every application" : L" of what is outdated";
  }
  std::wstring given;
  if (switches.uninstall) given += L" -u";
  if (switches.repair) given += L" /repair";
  if (!switches.MayShow()) given += L" -s";
  if (switches.selectAll) given += L" -a";
  if (switches.MayShow() && !switches.MayAsk()) given += L" /passive";
  if (switches.noRestart) given += L" /norestart";
  if (!switches.logPath.empty()) given += L" /log " + switches.logPath;
  if (!switches.apps.empty()) {
    given += L" /apps=";
    for (size_t i = 0; i < switches.apps.size(); ++i) given += (i > 0 ? L"," : L"") + switches.apps[i];
  }
  if (!switches.dir.empty()) given += L" /dir=" + switches.dir;
  if (!switches.saveInf.empty()) given += L" /saveinf=" + switches.saveInf;
  if (!switches.loadInf.empty()) given += L" /loadinf=" + switches.loadInf;
  if (switches.msiWaitSeconds != kDefaultMsiWaitSeconds) {
    given += L" /msiwait=" + std::to_wstring(switches.msiWaitSeconds);
  }
  if (switches.langId != 0) {
    wchar_t id[8];
    std::swprintf(id, 8, L"%04X", switches.langId);
    given += std::wstring(L" /lang=") + id;
  }
  rook::Log(L"Mode: " + mode + L" (switches:" + (given.empty() ? L" none" : given) + L")");
}

// In a silent run nobody can answer a box: what would show one goes to the log instead.
void LogDmiMessage(const char* text, const char* title) { rook::Log(std::string("SMBIOS: ") + title + ": " + text); }

// A failed check ends the program as an unexpected error does: its report in the log, then 1603.
[[noreturn]] void EndOnAssertion(const char* message) {
  rook::Log(message);
  ::ExitProcess(static_cast<UINT>(EndWith(ExitCodeOf(StartOutcome::kUnexpectedError))));
}

// A console the program was started from (a deployment script's, a command prompt's) gets the text, or the
// file its output is redirected to; without either a box shows it, when the program may ask (a box waits
// for its OK).
void ShowText(const std::wstring& text, const wchar_t* title, UINT icon, bool mayAsk) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN &&
      ::GetFileType(out) != FILE_TYPE_CHAR) {
    const std::string bytes = ToAnsiString(text);
    DWORD written = 0;
    if (::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return;
  }
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    const rook::ScopedHandle console(::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD written = 0;
    const bool shown =
        console && ::WriteConsoleW(console.Get(), text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::FreeConsole();
    if (shown) return;
  }
  if (mayAsk) ::MessageBoxW(nullptr, text.c_str(), title, MB_OK | icon);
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
  const bool searchRestricted = rook::RestrictDllSearch();

  // The command line, read once: everything below is handed this value.
  StartSwitches switches = ReadStartSwitches();
  // Before anything else: asking for help changes nothing, not even the start counter or a log.
  if (switches.help && searchRestricted) {
    // Asked for, so shown whatever the display level: nothing else happens.
    ShowText(StartSwitchesHelp(), L"Orvo Suite III Setup", MB_ICONINFORMATION, true);
    return kExitSuccess;
  }
  ApplySelectionFile(switches);
  // The names are checked before start-up runs any installer: a refused command line changes nothing.
  if (!switches.apps.empty()) {
    CheckAppNames(switches, switches.uninstall ? RegisteredAppNames() : PackageAppNames(GetProgramFolderW()));
  }
  CheckLanguageId(switches, [](uint16_t id) { return gs::VnMultiLang::GetInstance().HasLanguageFile(id); });

  // First of all, so that every step is told; the file outlives the forms.
  rook::LogFile log;
  if (!switches.logPath.empty()) {
    (void)log.CreateAt(switches.logPath);
  } else {
    wchar_t temp[MAX_PATH + 1] = {};
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    if (::GetTempPathW(MAX_PATH + 1, temp) > 0) (void)log.Create(temp, kLogPrefix, now);
  }
  const LogScope logScope(&log);
  LogProgramStart(switches);
  // Without the restriction a box or any later step could load a planted library: no box, nothing more.
  if (!searchRestricted) {
    rook::Log(
        "This Windows lacks SetDefaultDllDirectories (update KB2533623 for Windows 7): libraries named bare "
        "could be loaded from the program's folder or PATH, so nothing is done");
    return EndWith({kExitFailure, "this Windows cannot keep planted libraries out; install its updates"});
  }
  // With the window the check's message box comes first, then the same end.
  (void)rook::SetAssertExitHook(&EndOnAssertion);

  if (!switches.error.empty()) {
    rook::Log(L"Command line refused: " + switches.error);
    if (switches.MayShow()) {
      ShowText(switches.error + L"\r\n\r\nSetup.exe /? lists the switches.\r\n", L"Orvo Suite III Setup", MB_ICONERROR,
               switches.MayAsk());
    }
    return EndWith(ExitCodeOf(StartOutcome::kInvalidCommandLine));
  }

  if (!switches.MayAsk()) {
    // No system error box for a missing or broken library or a crash either.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    (void)gs::SetDmiMessageHandler(&LogDmiMessage);
    (void)gs::SetImageMessageHandler(
        [](const std::wstring& text, const std::wstring& caption) { rook::Log(L"Skin: " + caption + L": " + text); });
    (void)rook::SetAssertHandler(&EndOnAssertion);
  }

  // Closed when the entry function ends, as every accessor is.
  rook::RegAccessor suiteKey;
  if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
    DWORD starts = 0;
    (void)suiteKey.ReadDword("PCA", starts);
    (void)suiteKey.WriteDword("PCA", starts + 1);
    suiteKey.Flush();
  }

  // Held, never closed, until the process ends: one for this session, one for the machine, so a
  // deployment running as SYSTEM and a user's run cannot overlap either, and the one only administrators
  // can make, which nobody can take first.
  if (!HoldInstanceGuards(
          {kInstanceMutex, kGlobalInstanceMutex, kInstanceNamespace, L"2DFD4EB9-2C7F-4CFA-A409-3F8D23140516"})) {
    return EndWith(ExitCodeOf(StartOutcome::kAlreadyRunning));
  }
  // No other instance runs now: what a run cut short left is finished before anything looks at it (the
  // restart marker, the data folder, the entry).
  RecoverCutRun();

  // The uninstaller copy cannot move its own folder aside: when others may have changed it, nothing from
  // there is run or loaded, not even the driver installers of the start-up.
  std::string openFolder;
  if (IsStartedFromUnprotectedDataFolder(openFolder)) {
    rook::Log("Started from a data folder that is not only administrators' to change: " + openFolder);
    if (switches.MayAsk()) ShowUnprotectedDataFolder(openFolder);
    return EndWith(ExitCodeOf(StartOutcome::kDataFolderOpenToOthers));
  }

  // Before any thread may start an outside program. A silent run only logs a failed start.
  SetStartFailureHandler(switches.MayAsk() ? &ShowStartFailure : nullptr);
  SetPackageRefusalHandler(switches.MayAsk() ? &ShowPackageRefusal : nullptr);
  // Before any setup program can start.
  SetMsiWaitSeconds(switches.msiWaitSeconds);
  // Which rule the package's programs and libraries are held to, told once.
  (void)PackageTrust::OfThisProgram();

  StartOutcome outcome = StartOutcome::kShowWindow;
  vcl::TApplication application;  // owns the forms; they are freed when the entry function ends
  if (!switches.MayAsk()) {
    application.SetExceptionHook([](const vcl::Exception& e) { rook::Log(L"Unexpected error: " + e.Message()); });
  }
  try {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(MainForm, switches);
    // A refused start or a silent run is over once the main form is built: no popup, no window.
    if (MainForm->Outcome() == StartOutcome::kShowWindow) {
      vcl::Application->CreateForm(MsgDlg);
      // Both windows are built: what they did not use goes, the map of the buttons' images (the buttons
      // share the pixels among themselves), and the image decoder with its codecs library.
      DropButtonImages();
      gs::ReleaseImageDecoder();
      vcl::Application->Run();
    }
    outcome = MainForm->FinishOutcome();
    MainForm->EndStaging();
  } catch (...) {
    rook::Log(L"Unexpected error: " + CurrentExceptionText());
    if (switches.MayAsk()) vcl::Application->HandleException();
    outcome = StartOutcome::kUnexpectedError;
  }
  return EndWith(ExitCodeOf(outcome, AnyPackageFileRefused()));
}
