// Start-up sequence of the main window, its destruction and its message dispatch.
#include "window/Main.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <cwchar>

#include "board/ModelSupport.h"
#include "engine/AppNames.h"
#include "engine/DataFolder.h"
#include "engine/DriverInstallers.h"
#include "engine/HelperService.h"
#include "engine/InstalledState.h"
#include "engine/PackageFile.h"
#include "engine/PackageStage.h"
#include "engine/ProgramRunner.h"
#include "engine/RegUnInstall.h"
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
#include "window/ListColumns.h"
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

TMainForm::TMainForm(vcl::TComponent* owner, const StartSwitches& switches)
    : vcl::TForm(owner, L"TMainForm"),
      m_Switches(switches),
      m_RunDisplay(std::make_unique<RunDisplay>(*this, switches.uninstall)) {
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

  // Without the data folder there is no marker to honour or leave, no log for the setups and no
  // uninstaller: nothing may start.
  // The uninstaller copy's start has just looked at the whole tree it runs from (and would have ended had
  // it not been administrators' alone): its two levels are enough here.
  m_Detected.dataFolder = IsStartedFromDataFolder() ? GetCommonDataFolderPath() : GetCommonDataFolder();
  if (m_Detected.dataFolder.empty()) {
    const std::string folder = GetCommonAppDataBase() + suite::kDataSubFolder;
    rook::Log("No data folder: " + folder + " could not be made or opened; nothing was done");
    if (m_Switches.MayAsk()) ShowNoDataFolder(nullptr, folder);
    m_Outcome = StartOutcome::kNoDataFolder;
    return;
  }
  // Before a pending restart can stop the start: the entry must keep an uninstaller to start meanwhile.
  if (!IsStartedFromDataFolder()) {
    (void)CSetupHelper(GetProgramFolderW(), ToAnsiString(ReadVersionIni(L"common", L"version")))
        .RestoreUninstaller(m_Detected.dataFolder);
  }
  m_Detected.restartPending = IsRestartPending();
  if (m_Detected.restartPending) {
    rook::Log("Pending restart: the marker " + GetRestartMarkerPath() + " is there; Windows must restart first");
    // Nobody to tell without a question: the log and the exit code do.
    if (m_Switches.MayAsk()) {
      // Looked up before the version.ini language applies: this warning is always in the system language.
      ::MessageBoxW(nullptr, TranslateText(L"RebootingRequestMessage").c_str(), TranslateText(L"Warning").c_str(),
                    MB_OK);
    }
    m_Outcome = StartOutcome::kRestartPending;
    return;
  }
  rook::Log("Pending restart: none");
  if (!OpenStage()) return;

  // The command line's language comes before the package's, and that before the system's.
  const std::wstring langId = ReadVersionIni(L"common", L"langid");
  if (m_Switches.langId != 0) {
    gs::VnMultiLang::GetInstance().SetLangId(m_Switches.langId);
  } else if (!langId.empty()) {
    gs::VnMultiLang::GetInstance().SetLangId(static_cast<uint16_t>(std::wcstoul(langId.c_str(), nullptr, 16)));
  }
  wchar_t language[8];
  std::swprintf(language, 8, L"%04X", gs::VnMultiLang::GetInstance().GetLangId());
  rook::Log(std::wstring(L"Language: ") + language +
            (m_Switches.langId != 0 ? L" (/lang=)"
             : langId.empty()       ? L" (the system's)"
                                    : L" (version.ini)"));

  (void)gs::StartImageDecoder();  // the system folder's imaging codecs, until the windows are built
  // The skin's images decode while the installers below run; the windows are built from them afterwards.
  if (m_Switches.MayShow()) PreloadSkinImages(vcl::SystemDpi());

  StartDriverThread();
  // The list's columns make the hidden window and its list (tens of milliseconds under Wine): made while
  // the installers run instead of before the first one starts.
  AddListColumns();
  // The skin's images are decoded and its controls made while the installers run too; the window still
  // shows only once every check below has passed. A silent run has no window.
  if (m_Switches.MayShow()) BuildSkin();

  m_Detected.boardSupported = CheckStartConditions();
  if (StopForRefusedFiles()) return;
  if (!m_Detected.boardSupported) {
    m_Outcome = StartOutcome::kModelUnsupported;
    return;
  }

  m_SetupManager = std::make_unique<CSetupManager>(m_Switches.uninstall, m_Stage.get());
  // The package's scan loads the applications' support libraries.
  if (StopForRefusedFiles()) return;
  // Nothing to uninstall: refused before the run would leave a restart marker for nothing. A suite still
  // registered without any application is not nothing: its entry would otherwise never go.
  m_Detected.registeredApps = m_SetupManager->RegisteredAppCount();
  const bool noApps = !m_SetupManager->IsLoaded() || (m_Switches.uninstall && m_Detected.registeredApps == 0);
  m_Detected.suiteRegistered = noApps && CRegUnInstall::IsRegistered();
  if (noApps && m_Detected.suiteRegistered) {
    rook::Log("No application is registered, but the suite is: the uninstall removes its registration");
  }
  if (noApps && !m_Detected.suiteRegistered) {
    rook::Log("The suite is not installed: no application is registered under HKEY_LOCAL_MACHINE\\" +
              std::string(suite::kSuiteKey));
    if (m_Switches.MayAsk()) {
      ::MessageBoxA(nullptr, "Orvo Suite III is not installed yet...", "Uninstall Failed", MB_OK);
    }
    m_Outcome = StartOutcome::kSuiteNotInstalled;
    return;
  }
  if (m_Switches.repair && StopForRepairOfNothing()) return;
  if (!m_Switches.dir.empty()) {
    m_SetupManager->SetRootPath(ToAnsiString(m_Switches.dir));
    rook::Log(L"Install folder from the command line: " + m_Switches.dir);
  }
  m_SetupHelper =
      std::make_unique<CSetupHelper>(GetProgramFolderW(), ToAnsiString(ReadVersionIni(L"common", L"version")));
  m_SetupHelper->SetStage(m_Stage.get());

  if (StopForNamesNotOffered()) return;
  if (!m_Switches.MayShow()) {
    RunSilent();  // the whole run, here and now; no window follows
    return;
  }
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
  // A run that made no uninstaller copy of it leaves nothing of its staged copy behind.
  m_Stage.reset();
}

void TMainForm::EndStaging() {
  // The run's threads have ended: nothing uses the staged copy any more.
  if (!m_Stage || m_Stage->IsInPlace() || m_Stage->IsUninstallerCopy()) return;
  const std::wstring staged = m_Stage->Root();
  m_Stage->Drop();
  // The helper service, registered from the staging folder at start-up, is registered again from the
  // uninstaller copy that stays, when there is one: the installed suite's service keeps a program.
  const std::wstring service = GetKprtExePath();
  if (!m_Detected.dataFolder.empty() && service.size() > staged.size() &&
      ::CompareStringOrdinal(service.c_str(), static_cast<int>(staged.size()), staged.c_str(),
                             static_cast<int>(staged.size()), TRUE) == CSTR_EQUAL) {
    RunServiceInstallerOf(ToWideString(m_Detected.dataFolder));
  }
}

bool TMainForm::OpenStage() {
  if (IsStartedFromDataFolder()) {
    m_Stage = PackageStage::InPlace(GetProgramFolderW());
    return true;
  }
  std::string folder = m_Detected.dataFolder;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  m_Stage = std::make_unique<PackageStage>(GetProgramFolderW(), folder + ".new");
  if (m_Stage->Open()) return true;
  // Nothing of the package may run from where anyone may change it.
  rook::Log("Nothing was done: the package cannot be staged in " + folder + ".new");
  if (m_Switches.MayAsk()) ShowNoDataFolder(nullptr, folder + ".new");
  m_Outcome = StartOutcome::kNoDataFolder;
  return false;
}

void TMainForm::AddListColumns() {
  const wchar_t* const captions[] = {L"Application", L"State", L"Size", L"Package Version", L"Installed Version"};
  static_assert(sizeof captions / sizeof captions[0] == listcol::kCount, "one caption per column");
  for (const wchar_t* caption : captions) AppListView->AddColumn()->SetCaption(caption);
}

void TMainForm::StartDriverThread() {
  m_hDriverThread.Reset(::CreateThread(nullptr, 0, &DriverInstallThread, m_Stage.get(), 0, nullptr));
  rook::RegAccessor suiteKey;
  if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
    (void)suiteKey.WriteString("ExeName", "OrvoSuite3.exe");
    suiteKey.Flush();
  }
}

bool TMainForm::CheckStartConditions() {
  if (m_hDriverThread) rook::GetClock().Wait(m_hDriverThread.Get(), INFINITE);
  m_hDriverThread.Reset();
  // A refused installer stops the start here: nothing more of the package runs.
  if (AnyPackageFileRefused()) return false;

  EnsureHelperService();
  if (AnyPackageFileRefused()) return false;

  if (IsModelSupported(*m_Stage)) return true;
  // A refused board library is told as that, not as a board the suite does not support.
  if (m_Switches.MayAsk() && !AnyPackageFileRefused()) {
    ::MessageBoxA(nullptr, "The model does not support this application", "Error", MB_OK);
  }
  return false;
}

bool TMainForm::StopForRefusedFiles() {
  if (!AnyPackageFileRefused()) return false;
  // Each refusal has been logged and shown as it happened; nothing of the run has begun.
  rook::Log(
      "Start stopped: a program or library of the package was refused; no application was installed or "
      "uninstalled");
  m_Outcome = StartOutcome::kPackageRefused;
  return true;
}

bool TMainForm::StopForRepairOfNothing() {
  // Told by the records' own names: the plan compares identities exactly, the registry does not.
  const std::vector<std::wstring> names = RegisteredAppNames();
  for (const _ORVO_SUITE_APP_INFOW& record : m_SetupManager->AppRecords()) {
    for (const std::wstring& name : names) {
      if (SameAppName(name, record.szName)) m_Detected.registered.push_back(AppIdOf(record));
    }
  }
  // The central application alone is still a suite to repair.
  if (IsAnyAppInstalled()) return false;
  // Nothing registered is nothing to repair: a repair would be a first install nobody asked for.
  rook::Log("The suite is not installed: no application is registered under HKEY_LOCAL_MACHINE\\" +
            std::string(suite::kSuiteKey) + "; nothing to repair");
  if (m_Switches.MayAsk()) ::MessageBoxA(nullptr, "Orvo Suite III is not installed yet...", "Repair Failed", MB_OK);
  m_Outcome = StartOutcome::kSuiteNotInstalled;
  return true;
}

bool TMainForm::StopForNamesNotOffered() {
  ResolveSelection(m_Switches, m_SetupManager->AppRecords(), m_Detected);
  for (const std::wstring& name : m_Detected.notOffered) rook::Log(L"Not offered on this machine, left out: " + name);
  // A person can still choose something else; a deployment asked for these alone.
  if (!m_Detected.NothingAskedIsOffered(m_Switches) || m_Switches.MayAsk()) return false;
  rook::Log("None of the applications named is offered on this machine: nothing was changed");
  m_Outcome = StartOutcome::kNothingOffered;
  return true;
}

void TMainForm::EnsureHelperService() {
  bool available = IsHelperServiceAvailable();
  rook::Log(available ? "Helper service: available" : "Helper service: not available");
  // A refused program of the package is not asked for again.
  for (int retry = 0; !available && !AnyPackageFileRefused() && retry < kHelperServiceRetries; ++retry) {
    rook::Log("Helper service: round " + std::to_string(retry + 1) + " of " + std::to_string(kHelperServiceRetries) +
              ", starting its program again");
    rook::GetClock().Sleep(kHelperServicePauseMs);
    RunProgram(GetKprtExePath(), L"", true, false);
    available = IsHelperServiceAvailable();
    rook::Log(available ? "Helper service: available" : "Helper service: not available");
  }
  // Start-up goes on either way: the suite's own programs report a missing service themselves.
}

void TMainForm::BuildSkin() {
  // Images come in the window's DPI from the start; every place below is the 96-dpi design's, scaled
  // to that DPI in one step once the skin is complete.
  SetPixelsPerInch(vcl::WindowDpi(Handle()));
  const gs::ImageMessageHandler previous =
      gs::SetImageMessageHandler([this](const std::wstring& text, const std::wstring& caption) {
        m_HeldImageMessages.push_back({text, caption});
      });
  rook::TraceW(L"BuildSkinBackground();");
  BuildSkinBackground();
  SetColumnCaptions();
  BuildProgressBar();
  BuildButtons();
  BuildLabels();
  AppListView->SetBounds(22, 92, 707, 306);
  BuildListLook();
  ApplyFace();
  ChangeScale(PixelsPerInch(), vcl::kDesignDpi);
  m_RunDisplay->Attach({AppListView, m_StatusLabel, m_PercentLabel, SetupProgressBar});
  (void)gs::SetImageMessageHandler(previous);
  rook::TraceW(L"SkinBuilt();");
}

void TMainForm::TellHeldImageMessages() {
  std::vector<HeldImageMessage> held;
  held.swap(m_HeldImageMessages);
  for (const HeldImageMessage& message : held) gs::ShowImageMessage(message.text, message.caption);
}

void TMainForm::FormCreate(vcl::TObject*) {
  // A refused start or a silent run shows no window: nothing to build.
  if (m_Outcome != StartOutcome::kShowWindow) return;
  // The window's class has no icon: the task-bar button and Alt+Tab show the program's own.
  ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON, SM_CYICON)));
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON, SM_CYSMICON)));
  // The skin was built while the installers ran (BuildSkin); its missing images are told now, where the
  // window is built, and the column widths follow the filled list.
  TellHeldImageMessages();
  FitStateColumn();
  UpdateSelectionInfo();
  if (!m_Detected.notOffered.empty()) {
    std::wstring names;
    for (const std::wstring& name : m_Detected.notOffered) names += (names.empty() ? L"" : L", ") + name;
    m_StatusLabel->SetCaption(L"Not offered on this machine: " + names);
  }
  BringToFront();
  m_bStarting = false;
  // Once the window shows: a run nobody may be asked about is watched, not started by anyone.
  if (!m_Switches.MayAsk()) ::PostMessageW(Handle(), WM_SETUP_PASSIVESTART, 0, 0);
}

bool TMainForm::DialogKey(WORD key, vcl::TShiftState shift, bool repeat) {
  // Posted: the key may have come to the list, which Leave deletes; its handler must end first.
  if (key == VK_ESCAPE) {
    const RunState state = m_RunDisplay->State();
    const bool closeRefused = state == RunState::kRunning || state == RunState::kCompleting;
    if (!repeat && !closeRefused && m_LeaveButton != nullptr && m_LeaveButton->Enabled())
      ::PostMessageW(m_LeaveButton->Handle(), BM_CLICK, 0, 0);
    return true;
  }
  if (key == VK_RETURN && !repeat && AppListView != nullptr && AppListView->Focused()) {
    if (m_InstallButton != nullptr && m_InstallButton->Enabled())
      ::PostMessageW(m_InstallButton->Handle(), BM_CLICK, 0, 0);
    return true;
  }
  return vcl::TForm::DialogKey(key, shift, repeat);
}

void TMainForm::WndProc(vcl::TMessage& msg) {
  // The start-up answers what is sent to the form while it waits for its installers, and any program may
  // send this program's own messages: none of them acts on a form whose start has not ended (a silent
  // run's never does).
  if (m_bStarting && IsSetupMessage(msg.Msg)) {
    msg.Result = 0;
    return;
  }
  // From the start of a run until a completion handler closes the window, close requests are refused;
  // while its work goes on, the end of the session is too.
  const RunState state = m_RunDisplay->State();
  const bool closeRefused = state == RunState::kRunning || state == RunState::kCompleting;
  switch (msg.Msg) {
    // Any program of the user can send it: during a run it would free the list under the worker. The
    // completion handler ends the run before it sends it.
    case WM_SETUP_CLOSE:
      if (m_RunDisplay->State() == RunState::kIdle || m_RunDisplay->State() == RunState::kClosing) OnSetupClose();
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
    case WM_SETUP_FOLDERREFUSED:
      OnFolderRefused();
      msg.Result = 0;
      return;
    case WM_SETUP_NODATAFOLDER:
      OnNoDataFolder();
      msg.Result = 0;
      return;
    case WM_SETUP_DISKFULL:
      OnDiskFull();
      msg.Result = 0;
      return;
    case WM_SETUP_PASSIVESTART:
      if (m_RunDisplay->State() == RunState::kIdle) BeginRun();
      msg.Result = 0;
      return;
    // A run cut short leaves an application half done and the suite unregistered: Alt+F4, the task
    // bar's Close and other programs wait for the completion handlers, which close the window themselves.
    case WM_CLOSE:
      if (closeRefused) {
        msg.Result = 0;
        return;
      }
      vcl::TForm::WndProc(msg);
      return;
    case WM_SYSCOMMAND:
      if ((msg.WParam & 0xFFF0) == SC_CLOSE && closeRefused) {
        msg.Result = 0;
        return;
      }
      vcl::TForm::WndProc(msg);
      return;
    // The restart question comes after the work: our own restart must not be refused.
    case WM_QUERYENDSESSION:
      if (state == RunState::kRunning) {
        msg.Result = FALSE;
        return;
      }
      vcl::TForm::WndProc(msg);
      return;
    default:
      vcl::TForm::WndProc(msg);
  }
}

void TMainForm::BeginRun() {
  const RunRequest request = TakeRunRequest();
  m_RunDisplay->SetState(RunState::kRunning);
  UpdateSelectionInfo();  // every control disabled for good: the list cannot change while the run goes
  StartRun(request);
}

void TMainForm::CloseWindow() {
  AppListView->OnChange = nullptr;  // no summary refresh while the rows go away
  delete AppListView;
  AppListView = nullptr;
  Close();
}
