// The end of a run: completion popup, restart question and closing the window.
#include <windows.h>

#include "engine/RestartMarker.h"
#include "system/LogSink.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "text/VnMultiLang.h"
#include "window/Main.h"
#include "window/Messages.h"
#include "window/PopupMsg.h"

namespace {

// The finish popup's message: the run's success, or the applications that failed, one name a line.
std::wstring FinishMessage(bool uninstall, const std::vector<std::wstring>& failedNames) {
  if (failedNames.empty()) return TranslateText(uninstall ? L"UninstallFinish" : L"InstallFinish");
  std::wstring text = TranslateText(uninstall ? L"UninstallFinishFailed" : L"InstallFinishFailed");
  for (const std::wstring& name : failedNames) text += L"\n" + name;
  return text;
}

}  // namespace

int TMainForm::Popup(const std::wstring& title, const std::wstring& message, int style) {
  // The popup takes its texts in the system code page.
  MsgDlg->SetContent(ToAnsiString(title), ToAnsiString(message), style);
  return MsgDlg->ShowModal();
}

void TMainForm::OnSetupComplete() {
  EndRunWork();
  rook::Trace("m_bSilent");
  if (m_bSilent) return;  // a silent run shows nothing
  Popup(TranslateText(L"MissionComplete"), FinishMessage(m_bUninstallMode, m_FailedNames), 0);
  const std::wstring question = TranslateText(L"RebootTips1") + L"\n" + TranslateText(L"RebootTips2");
  if (Popup(TranslateText(L"RebootTitle"), question, 1) == vcl::mrOk) {
    m_bRestartStarted = RestartWindows();
    rook::Log(m_bRestartStarted ? "Restart: the user chose it; started"
                                : "Restart: the user chose it, but Windows refused to restart");
  } else {
    rook::Log("Restart: the user chose to restart later");
  }
  m_RunPhase = RunPhase::kNone;
  ::SendMessageW(Handle(), WM_SETUP_CLOSE, 0, 0);
}

void TMainForm::OnSetupClose() {
  m_RunPhase = RunPhase::kNone;
  CloseWindow();
}

void TMainForm::OnAppsRunning() {
  EndRunWork();
  if (!m_bSilent) Popup(TranslateText(L"Error"), TranslateText(L"TryAgainMessage"), 0);
  m_RunPhase = RunPhase::kNone;
  ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}
