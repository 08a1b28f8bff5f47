// The install and uninstall runs as the window starts them. The sequence is the engine's (CSetupRun and
// its plan), the display is the form's RunDisplay. In window mode the run goes on a worker thread and each
// display change is carried out on the window thread while the worker waits; in silent mode it runs on
// the window thread and only the log tells it.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "board/ModelTypeWmi.h"
#include "engine/PackageStage.h"
#include "engine/RunPlan.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "system/Clock.h"
#include "system/ComApartment.h"
#include "system/LogSink.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "window/Main.h"

namespace {

std::string SuiteVersion() { return ToAnsiString(ReadVersionIni(L"common", L"version")); }

}  // namespace

void TMainForm::SaveSelection(const std::vector<AppId>& selected) {
  if (m_Switches.saveInf.empty() || m_Switches.uninstall) return;
  std::vector<std::wstring> names;
  for (const AppId& app : selected) names.push_back(app.name);
  const bool saved = WriteSelectionFile(m_Switches.saveInf, names, ToWideString(m_SetupManager->GetRootPath()));
  rook::Log((saved ? L"Selection saved to " : L"Selection could not be saved to ") + m_Switches.saveInf);
}

void TMainForm::StoreModelType() {
  // The probe library stays loaded to the process's end: staged apart from the copy that is renamed into
  // place at the end of the run.
  const std::wstring folder = m_Stage->StageApart(L"DrvResource");
  WriteModelTypeWmiFrom((folder.empty() ? m_Stage->Root() + L"DrvResource\\" : folder) + L"WmiProbe.dll");
}

void TMainForm::StartRun(const RunRequest& request) {
  SaveSelection(request.selected);
  m_RunRequest = request;
  m_RunRequest.suiteVersion = SuiteVersion();
  m_RunRequest.repair = m_Switches.repair;
  m_RunRequest.registered = m_Detected.registered;
  m_SetupRun = std::make_unique<CSetupRun>(*m_SetupManager, *m_SetupHelper, [this] { StoreModelType(); });
  // What the system shows when the session is asked to end meanwhile.
  ::ShutdownBlockReasonCreate(Handle(),
                              TranslateText(m_Switches.uninstall ? L"Uninstalling" : L"Installing...").c_str());
  // The log hears of each event before the window shows it: a box that waits for the user does not hold
  // back the line.
  m_RunLog = std::make_unique<RunLogObserver>(m_Switches.uninstall);
  m_RunObservers =
      std::make_unique<RunObserverList>(std::initializer_list<RunObserver*>{m_RunLog.get(), m_RunDisplay.get()});
  m_hRunThread.Reset(::CreateThread(nullptr, 0, &RunThreadProc, this, 0, nullptr));
  if (!m_hRunThread) FailRun("the run could not be started (" + std::to_string(::GetLastError()) + ")");
}

DWORD WINAPI TMainForm::RunThreadProc(LPVOID form) {
  TMainForm* self = static_cast<TMainForm*>(form);
  // The shell starts the setup programs and makes the shortcuts through COM: initialised for the whole run.
  const rook::ComApartment com;
  // No exception leaves the thread: the run ends with what happened told, not with the process torn down.
  try {
    return self->m_Switches.uninstall ? self->UninstallWorker() : self->InstallWorker();
  } catch (const std::exception& e) {
    self->FailRun(e.what());
  } catch (...) {
    self->FailRun("unknown exception");
  }
  return 1;
}

void TMainForm::EndRunWork() {
  if (m_RunDisplay->State() != RunState::kRunning) return;
  m_RunDisplay->SetState(RunState::kCompleting);
  ::ShutdownBlockReasonDestroy(Handle());
}

void TMainForm::FailRun(const std::string& what) {
  rook::Trace("The run stopped: %s", what.c_str());
  rook::Log("The run stopped before it had finished: " + what);
  const std::string text = "Setup stopped before it had finished: " + what;
  m_RunDisplay->Display([&] {
    EndRunWork();
    // Whatever the engine had done, the run did not go through.
    m_Outcome = StartOutcome::kUnexpectedError;
    if (m_Switches.MayAsk()) ::MessageBoxA(Handle(), text.c_str(), "Error", MB_OK | MB_ICONERROR);
    m_RunDisplay->SetState(RunState::kClosing);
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
  return OutcomeOfRun(*m_RunResult, m_bRestartStarted);
}

void TMainForm::RunSilent() {
  const RunMode mode = m_Switches.uninstall ? RunMode::kUninstall : RunMode::kInstall;
  // The rows the window would start with, every row (-a, an uninstall), or exactly the /apps= names.
  RunRequest request;
  request.selected = m_Detected.selection;
  request.suiteVersion = SuiteVersion();
  request.repair = m_Switches.repair;
  request.registered = m_Detected.registered;
  SaveSelection(request.selected);
  m_SetupRun = std::make_unique<CSetupRun>(*m_SetupManager, *m_SetupHelper, [this] { StoreModelType(); });
  // Nobody watches a silent run: the log alone tells it, failures included.
  RunLogObserver log(m_Switches.uninstall);
  m_Outcome = OutcomeOfRun(m_SetupRun->Run(mode, request, log), false);
}
