// Start-up sequence of the main window, its destruction and its message dispatch.
#include "window/Main.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cwchar>

#include "board/ModelSupport.h"
#include "engine/CommandLine.h"
#include "engine/DataFolder.h"
#include "engine/DriverInstallers.h"
#include "engine/HelperService.h"
#include "engine/ProgramRunner.h"
#include "engine/RestartMarker.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SetupOperation.h"
#include "engine/SuiteKeys.h"
#include "gui/graphics/ImageLoader.h"
#include "system/Clock.h"
#include "system/LogSink.h"
#include "system/ProgramPath.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "window/ControlIds.h"
#include "window/ErrorBoxes.h"
#include "window/Messages.h"
#include "window/PopupMsg.h"
#include "window/SkinFactory.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr int kHelperServiceRetries = 3;
constexpr DWORD kHelperServicePauseMs = 1000;
constexpr WORD kProgramIconId = 1;  // Setup.rc

// The program's icon at a system size; shared, so nobody frees it. Null in a program built without it.
HICON ProgramIcon(int metricX, int metricY) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                         ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY), LR_SHARED));
}

}  // namespace

TMainForm::TMainForm(vcl::TComponent* owner) : vcl::TForm(owner, L"TMainForm") {
  // The stored layout: a borderless form with the application list.
  SetCaption(L"Orvo Suite 3 Setup");
  SetClientSize(556, 538);
  // Every repaint is composed off-screen: the labels are drawn over the background without a flash.
  SetDoubleBuffered(true);
  OnCreate = [this](vcl::TObject* sender) { FormCreate(sender); };
  m_Drag.Attach(*this, *this);
  AppListView = new vcl::TListView(this);
  AppListView->SetParent(this);
  AppListView->SetControlId(ctlid::kAppList);
  AppListView->SetBounds(8, 31, 524, 339);
  AppListView->SetViewStyleReport();
  AppListView->SetCheckboxes(true);
  AppListView->SetReadOnly(true);
  AppListView->SetColumnClick(false);
  for (const wchar_t* caption : {L"Application", L"State", L"Size", L"Package Version", L"Installed Version"}) {
    AppListView->AddColumn()->SetCaption(caption);
  }

  // Without the data folder there is no marker to honour or leave, no log for the setups and no
  // uninstaller: nothing may start.
  if (GetCommonDataFolder().empty()) {
    const std::string folder = GetCommonAppDataBase() + suite::kDataSubFolder;
    rook::Log("No data folder: " + folder + " could not be made or opened; nothing was done");
    if (!ReadStartSwitches().silent) ShowNoDataFolder(nullptr, folder);
    m_Outcome = StartOutcome::kNoDataFolder;
    return;
  }
  if (IsRestartPending()) {
    rook::Log("Pending restart: the marker " + GetRestartMarkerPath() + " is there; Windows must restart first");
    // A silent run has nobody to tell: the log and the exit code do.
    if (!ReadStartSwitches().silent) {
      // Looked up before the version.ini language applies: this warning is always in the system language.
      ::MessageBoxW(nullptr, TranslateText(L"RebootingRequestMessage").c_str(), TranslateText(L"Warning").c_str(),
                    MB_OK);
    }
    m_Outcome = StartOutcome::kRestartPending;
    return;
  }
  rook::Log("Pending restart: none");

  const std::wstring langId = ReadVersionIni(L"common", L"langid");
  if (!langId.empty()) {
    gs::VnMultiLang::GetInstance().SetLangId(static_cast<uint16_t>(std::wcstoul(langId.c_str(), nullptr, 16)));
  }
  wchar_t language[8];
  std::swprintf(language, 8, L"%04X", gs::VnMultiLang::GetInstance().GetLangId());
  rook::Log(std::wstring(L"Language: ") + language + (langId.empty() ? L" (the system's)" : L" (version.ini)"));

  (void)gs::StartImageDecoder();  // from the system folder: version 1, no callback, background thread, codecs
  // The skin's images decode while the installers below run; the windows are built from them afterwards.
  if (!ReadStartSwitches().silent) PreloadSkinImages();

  StartDriverThread();

  if (!CheckStartConditions()) {
    m_Outcome = StartOutcome::kModelUnsupported;
    return;
  }

  m_SetupManager = std::make_unique<CSetupManager>();
  // Nothing to uninstall: refused before the run would leave a restart marker for nothing.
  if (!m_SetupManager->IsLoaded() || (m_bUninstallMode && m_SetupManager->RegisteredAppCount() == 0)) {
    rook::Log("The suite is not installed: no application is registered under HKEY_LOCAL_MACHINE\\" +
              std::string(suite::kSuiteKey));
    if (!m_bSilent) ::MessageBoxA(nullptr, "Orvo Suite III is not installed yet...", "Uninstall Failed", MB_OK);
    m_Outcome = StartOutcome::kSuiteNotInstalled;
    return;
  }
  m_SetupHelper =
      std::make_unique<CSetupHelper>(GetProgramFolder(), ToAnsiString(ReadVersionIni(L"common", L"version")));

  FillAppList();
}

TMainForm::~TMainForm() {
  // The worker uses the engine to its last step; the window may have gone before it ended.
  if (m_hRunThread) rook::GetClock().Wait(m_hRunThread.Get(), INFINITE);
  m_hRunThread.Reset();
  RestartCompatibilityService();
  m_SetupRun.reset();
  m_SetupHelper.reset();
  m_SetupManager.reset();
}

void TMainForm::StartDriverThread() {
  m_hDriverThread.Reset(::CreateThread(nullptr, 0, &DriverInstallThread, this, 0, nullptr));
  rook::RegAccessor suiteKey;
  if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
    (void)suiteKey.WriteString("ExeName", "OrvoSuite3.exe");
    suiteKey.Flush();
  }
}

bool TMainForm::CheckStartConditions() {
  const StartSwitches switches = ReadStartSwitches();
  m_bUninstallMode = switches.uninstall;
  m_bSilent = switches.silent;
  m_bSelectAll = switches.selectAll;

  if (m_hDriverThread) rook::GetClock().Wait(m_hDriverThread.Get(), INFINITE);
  m_hDriverThread.Reset();

  EnsureHelperService();

  if (IsModelSupported()) return true;
  if (!m_bSilent) ::MessageBoxA(nullptr, "The model does not support this application", "Error", MB_OK);
  return false;
}

void TMainForm::EnsureHelperService() {
  bool available = IsHelperServiceAvailable();
  rook::Log(available ? "Helper service: available" : "Helper service: not available");
  for (int retry = 0; !available && retry < kHelperServiceRetries; ++retry) {
    rook::Log("Helper service: round " + std::to_string(retry + 1) + " of " + std::to_string(kHelperServiceRetries) +
              ", starting its program again");
    rook::GetClock().Sleep(kHelperServicePauseMs);
    RunProgram(GetKprtExePath(), L"", true, false);
    available = IsHelperServiceAvailable();
    rook::Log(available ? "Helper service: available" : "Helper service: not available");
  }
  // Start-up goes on either way: the suite's own programs report a missing service themselves.
}

void TMainForm::FormCreate(vcl::TObject*) {
  // A refused start or a silent run shows no window: nothing to build.
  if (m_Outcome != StartOutcome::kShowWindow) return;
  // The window's class has no icon: the task-bar button and Alt+Tab show the program's own.
  ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON, SM_CYICON)));
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON, SM_CYSMICON)));
  rook::TraceW(L"BuildSkinBackground();");
  BuildSkinBackground();
  SetColumnCaptions();
  BuildProgressBar();
  BuildButtons();
  BuildLabels();
  AppListView->SetBounds(22, 92, 707, 306);
  BuildListLook();
  FitStateColumn();
  rook::TraceW(L"UpdateSelectionInfo();");
  UpdateSelectionInfo();
  BringToFront();
}

void TMainForm::DoEnter() {
  vcl::TForm::DoEnter();
  if (AppListView != nullptr && AppListView->Enabled() && AppListView->HandleAllocated()) AppListView->SetFocus();
}

void TMainForm::WndProc(vcl::TMessage& msg) {
  switch (msg.Msg) {
    // Any program of the user can send it: during a run it would free the list under the worker. The
    // completion handler ends the run before it sends it.
    case WM_SETUP_CLOSE:
      if (m_RunPhase == RunPhase::kNone) OnSetupClose();
      msg.Result = 0;
      return;
    case WM_SETUP_COMPELETE:
      OnSetupComplete();
      msg.Result = 0;
      return;
    case WM_SETUP_APPRUNNING:
      OnAppsRunning();
      msg.Result = 0;
      return;
    // A run cut short leaves an application half done and the suite unregistered: Alt+F4, the task
    // bar's Close and other programs wait for the completion handlers, which close the window themselves.
    case WM_CLOSE:
      if (m_RunPhase != RunPhase::kNone) {
        msg.Result = 0;
        return;
      }
      vcl::TForm::WndProc(msg);
      return;
    case WM_SYSCOMMAND:
      if ((msg.WParam & 0xFFF0) == SC_CLOSE && m_RunPhase != RunPhase::kNone) {
        msg.Result = 0;
        return;
      }
      vcl::TForm::WndProc(msg);
      return;
    // The restart question comes after the work: our own restart must not be refused.
    case WM_QUERYENDSESSION:
      if (m_RunPhase == RunPhase::kWorking) {
        msg.Result = FALSE;
        return;
      }
      vcl::TForm::WndProc(msg);
      return;
    default:
      vcl::TForm::WndProc(msg);
  }
}
