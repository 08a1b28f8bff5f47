// The install and uninstall runs as the window starts and shows them. The sequence is the engine's
// (CSetupRun). In window mode it runs on a worker thread and each display change is carried out on the
// window thread while the worker waits; in silent mode it runs on the window thread and shows nothing.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "board/ModelTypeWmi.h"
#include "engine/DataFolder.h"
#include "engine/RestartMarker.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SuiteKeys.h"
#include "gui/widget/GsButton.h"
#include "gui/widget/GsLabel.h"
#include "gui/widget/MyProgressBar.h"
#include "system/Assert.h"
#include "system/Clock.h"
#include "system/LogSink.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "window/ErrorBoxes.h"
#include "window/Main.h"
#include "window/Messages.h"

namespace {
constexpr int kStateColumn = 0;
constexpr int kPackageVersionColumn = 2;
constexpr int kInstalledVersionColumn = 3;

// The State cell of a row once its setup program has run.
std::wstring RowResultText(const AppResult& result, bool uninstall) {
  if (result.failure != AppFailure::kNone) return TranslateText(uninstall ? L"UninstallFailed" : L"InstallFailed");
  return TranslateText(uninstall ? L"Uninstalled" : L"Installed");
}

}  // namespace

RunRequest TMainForm::TakeRunRequest() {
  RunRequest request;
  const int rows = AppListView->ItemCount();
  for (int i = 0; i < rows; ++i) request.checkedRows.push_back(AppListView->Item(i)->Checked());
  request.allChecked = m_bAllChecked;
  request.suiteVersion = ToAnsiString(ReadVersionIni(L"common", L"version"));
  return request;
}

void TMainForm::StartRun() {
  // Every control is disabled for good by now, so the list cannot change while the run goes.
  m_RunRequest = TakeRunRequest();
  m_SetupRun = std::make_unique<CSetupRun>(*m_SetupManager, *m_SetupHelper, &WriteModelTypeWmi);
  m_RunPhase = RunPhase::kWorking;
  // What the system shows when the session is asked to end meanwhile.
  ::ShutdownBlockReasonCreate(Handle(), TranslateText(m_bUninstallMode ? L"Uninstalling" : L"Installing...").c_str());
  // The log hears of each event before the window shows it: a box that waits for the user does not hold
  // back the line.
  m_RunLog = std::make_unique<RunLogObserver>(m_bUninstallMode);
  m_RunObservers = std::make_unique<RunObserverList>(std::initializer_list<RunObserver*>{m_RunLog.get(), this});
  m_hRunThread.Reset(::CreateThread(nullptr, 0, &RunThreadProc, this, 0, nullptr));
  if (!m_hRunThread) FailRun("the run could not be started (" + std::to_string(::GetLastError()) + ")");
}

DWORD WINAPI TMainForm::RunThreadProc(LPVOID form) {
  TMainForm* self = static_cast<TMainForm*>(form);
  // No exception leaves the thread: the run ends with what happened told, not with the process torn down.
  try {
    return self->m_bUninstallMode ? self->UninstallWorker() : self->InstallWorker();
  } catch (const std::exception& e) {
    self->FailRun(e.what());
  } catch (...) {
    self->FailRun("unknown exception");
  }
  return 1;
}

void TMainForm::EndRunWork() {
  if (m_RunPhase != RunPhase::kWorking) return;
  m_RunPhase = RunPhase::kCompleting;
  ::ShutdownBlockReasonDestroy(Handle());
}

void TMainForm::FailRun(const std::string& what) {
  rook::Trace("The run stopped: %s", what.c_str());
  rook::Log("The run stopped before it had finished: " + what);
  const std::string text = "Setup stopped before it had finished: " + what;
  Display([&] {
    EndRunWork();
    // Whatever the engine had done, the run did not go through.
    m_Outcome = StartOutcome::kUnexpectedError;
    ::MessageBoxA(Handle(), text.c_str(), "Error", MB_OK | MB_ICONERROR);
    m_RunPhase = RunPhase::kNone;
    CloseWindow();
  });
}

DWORD TMainForm::InstallWorker() {
  m_RunResult = m_SetupRun->Install(m_RunRequest, *m_RunObservers);
  return 0;
}

DWORD TMainForm::UninstallWorker() {
  m_RunResult = m_SetupRun->Uninstall(m_RunRequest, *m_RunObservers);
  return 0;
}

StartOutcome TMainForm::FinishOutcome() {
  if (m_Outcome != StartOutcome::kShowWindow) return m_Outcome;
  // The worker has ended by the time the window closes; waited for all the same before its result is read.
  if (m_hRunThread) rook::GetClock().Wait(m_hRunThread.Get(), INFINITE);
  if (!m_RunResult) return StartOutcome::kLeftWithoutRun;
  return OutcomeOf(*m_RunResult);
}

StartOutcome TMainForm::OutcomeOf(RunResult result) const {
  switch (result) {
    case RunResult::kCompleted:
      if (m_bRestartStarted) return StartOutcome::kRestartStarted;
      // The run's marker keeps this program from running again until Windows restarts: deployment tools
      // learn it now rather than from the next run's refusal.
      return IsRestartPending() ? StartOutcome::kRestartRequired : StartOutcome::kRunCompleted;
    case RunResult::kAppsFailed:
      return StartOutcome::kAppsFailed;
    case RunResult::kAppsRunning:
      return StartOutcome::kAppsRunning;
    case RunResult::kNoDataFolder:
      return StartOutcome::kNoDataFolder;
    case RunResult::kNotRegistered:
      return StartOutcome::kNotRegistered;
  }
  return StartOutcome::kAppsFailed;
}

void TMainForm::RunSilent() {
  if (m_bUninstallMode) {
    CheckAllApps();
    m_bAllChecked = true;
  } else if (m_bSelectAll) {
    CheckAllApps();
  }
  m_RunRequest = TakeRunRequest();
  m_SetupRun = std::make_unique<CSetupRun>(*m_SetupManager, *m_SetupHelper, &WriteModelTypeWmi);
  // Nobody watches a silent run: the log alone tells it, failures included.
  RunLogObserver log(m_bUninstallMode);
  const RunResult result =
      m_bUninstallMode ? m_SetupRun->Uninstall(m_RunRequest, log) : m_SetupRun->Install(m_RunRequest, log);
  m_Outcome = OutcomeOf(result);
}

void TMainForm::Display(const std::function<void()>& fn) {
  // Closed while the run went on: the run finishes unseen.
  if (HandleAllocated()) Synchronize(fn);
}

void TMainForm::SetCell(int row, int subItem, const std::wstring& text) {
  Display([&] { AppListView->Item(row)->SetSubItem(subItem, text); });
}

void TMainForm::SetStatus(const std::wstring& status, const std::wstring& percent) {
  Display([&] {
    m_StatusLabel->SetCaption(status);
    m_PercentLabel->SetCaption(percent);
  });
}

void TMainForm::OnPreparing(int steps) {
  Display([&] {
    SetupProgressBar->SetMin(0);
    SetupProgressBar->SetMax(steps);
  });
  ShowPreparing();
}

void TMainForm::OnRowState(int row, RowState state) {
  switch (state) {
    case RowState::kInstalling:
      SetCell(row, kStateColumn, TranslateText(L"Installing..."));
      break;
    case RowState::kUninstalling:
      SetCell(row, kStateColumn, TranslateText(L"Uninstalling"));
      break;
    case RowState::kInstalled:
    case RowState::kUninstalled:
      break;  // the row's result has been shown with OnAppFinished
  }
}

void TMainForm::OnAppStarting(int, const std::wstring& shownName) {
  m_CurrentAppName = shownName;
  const std::wstring status = m_bUninstallMode ? TranslateText(L"Uninstalling...") + shownName + L" "
                                               : TranslateText(L"Installing") + L" " + shownName + L" ... ";
  Display([&] { m_StatusLabel->SetCaption(status); });
}

void TMainForm::OnAppFinished(const AppResult& result) {
  if (result.failure != AppFailure::kNone) m_FailedNames.push_back(m_CurrentAppName);
  if (result.row >= 0) {
    SetCell(result.row, kStateColumn, RowResultText(result, m_bUninstallMode));
    if (!m_bUninstallMode && result.failure == AppFailure::kNone) {
      // The installed version is now the package's; a failed install leaves it as it was.
      Display([&] {
        vcl::TListItem* item = AppListView->Item(result.row);
        item->SetSubItem(kInstalledVersionColumn, item->SubItem(kPackageVersionColumn));
      });
    }
  }
  // A failure is told once, by the finish popup that names every failed application; its result codes
  // are in the log.
  AdvanceProgress();
}

void TMainForm::OnComplete() { ShowComplete(); }

void TMainForm::OnEnd(RunResult result) {
  if (!HandleAllocated()) return;
  switch (result) {
    case RunResult::kAppsRunning:
      ::SendMessageW(Handle(), WM_SETUP_APPRUNNING, m_bUninstallMode ? 1 : 0, 0);
      break;
    case RunResult::kNoDataFolder: {
      const std::string folder = GetCommonAppDataBase() + suite::kDataSubFolder;
      Display([&] {
        EndRunWork();
        ShowNoDataFolder(Handle(), folder);
        m_RunPhase = RunPhase::kNone;
        CloseWindow();
      });
      break;
    }
    default:
      Complete();
  }
}

void TMainForm::AdvanceProgress() {
  Display([&] {
    ORVO_ASSERT(SetupProgressBar->Max() != 0);
    SetupProgressBar->SetPosition(SetupProgressBar->Position() + 1);
    wchar_t percent[32];
    std::swprintf(percent, 32, L"%d %%", SetupProgressBar->Position() * 100 / SetupProgressBar->Max());
    m_PercentLabel->SetCaption(percent);
  });
}

void TMainForm::ShowPreparing() { SetStatus(TranslateText(L"Preparing..."), L"0 %"); }

void TMainForm::ShowComplete() { SetStatus(TranslateText(L"Complete"), L"100 %"); }

void TMainForm::Complete() {
  rook::TraceW(L"SendMessage(Handle, WM_SETUP_COMPELETE, 0, 0 );");
  ::SendMessageW(Handle(), WM_SETUP_COMPELETE, 0, 0);
}
