// The end of a run: completion popup, restart question and closing the window.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/DiskSpace.h"
#include "engine/RestartMarker.h"
#include "engine/SetupManager.h"
#include "engine/SuiteKeys.h"
#include "system/LogSink.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "text/VnMultiLang.h"
#include "window/ErrorBoxes.h"
#include "window/FinishMessage.h"
#include "window/Main.h"
#include "window/Messages.h"
#include "window/PopupMsg.h"

namespace {

// The finish popup's message: the run's success, or the applications that failed, one name a line, as
// many as the popup shows.
std::wstring FinishMessage(bool uninstall, bool repair, const std::vector<std::wstring>& failedNames) {
  if (failedNames.empty()) {
    return TranslateText(uninstall ? L"UninstallFinish" : repair ? L"RepairFinish" : L"InstallFinish");
  }
  return FinishFailedMessage(TranslateText(uninstall ? L"UninstallFinishFailed" : L"InstallFinishFailed"), failedNames,
                             MsgDlg->MessageLines(), TranslateText(L"FinishFailedMore"));
}

}  // namespace

// Fills the one shared dialog and blocks until it is dismissed. Callers pass style 0 for a notice
// and ignore the result; the restart question passes 1 and compares the result with mrOk.
int TMainForm::Popup(const std::wstring& title, const std::wstring& message, int style) {
  // The popup takes its texts in the system code page.
  MsgDlg->SetContent(ToAnsiString(title), ToAnsiString(message), style);
  return MsgDlg->ShowModal();
}

void TMainForm::OnSetupComplete() {
  EndRunWork();
  rook::Trace("m_bSilent");
  // A silent run has no window and never comes here.
  if (!m_Switches.MayAsk()) {
    rook::Log("Restart: not asked (passive run); the window closes by itself");
    m_RunDisplay->SetState(RunState::kClosing);
    ::SendMessageW(Handle(), WM_SETUP_CLOSE, 0, 0);
    return;
  }
  Popup(TranslateText(L"MissionComplete"),
        FinishMessage(m_Switches.uninstall, m_Switches.repair, m_RunDisplay->FailedNames()), 0);
  const std::wstring question = TranslateText(L"RebootTips1") + L"\n" + TranslateText(L"RebootTips2");
  if (m_Switches.noRestart) {
    rook::Log("Restart: not asked (/norestart)");
  } else if (Popup(TranslateText(L"RebootTitle"), question, 1) == vcl::mrOk) {
    m_bRestartStarted = RestartWindows();
    rook::Log(m_bRestartStarted ? "Restart: the user chose it; started"
                                : "Restart: the user chose it, but Windows refused to restart");
  } else {
    rook::Log("Restart: the user chose to restart later");
  }
  // The run is over: the window's own close message is obeyed now, and only now.
  m_RunDisplay->SetState(RunState::kClosing);
  ::SendMessageW(Handle(), WM_SETUP_CLOSE, 0, 0);
}

void TMainForm::OnSetupClose() {
  m_RunDisplay->SetState(RunState::kClosing);
  CloseWindow();
}

void TMainForm::OnFolderRefused() {
  EndRunWork();
  if (m_Switches.MayAsk()) {
    Popup(TranslateText(L"Error"),
          L"Orvo Suite 3 cannot be installed in " + ToWideString(m_SetupManager->GetRootPath()) +
              L": the folder must be on a local fixed disk, not on a network or removable drive, it must be "
              L"possible to create it, and no folder it lies in may be one that others than administrators can "
              L"change (the setup's log names it). Nothing was installed.",
          0);
  }
  m_RunDisplay->SetState(RunState::kClosing);
  ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::OnNoDataFolder() {
  EndRunWork();
  if (m_Switches.MayAsk()) ShowNoDataFolder(Handle(), GetCommonAppDataBase() + suite::kDataSubFolder);
  m_RunDisplay->SetState(RunState::kClosing);
  CloseWindow();
}

void TMainForm::OnDiskFull() {
  EndRunWork();
  // Read while the run's thread waits for this handler.
  if (m_Switches.MayAsk() && m_SetupRun != nullptr && m_SetupRun->Shortage()) {
    Popup(TranslateText(L"Error"), DiskFullMessage(*m_SetupRun->Shortage()), 0);
  }
  m_RunDisplay->SetState(RunState::kClosing);
  CloseWindow();
}

void TMainForm::OnAppsRunning() {
  EndRunWork();
  if (m_Switches.MayAsk()) Popup(TranslateText(L"Error"), TranslateText(L"TryAgainMessage"), 0);
  m_RunDisplay->SetState(RunState::kClosing);
  ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}
