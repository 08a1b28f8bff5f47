// The end of a run: completion popup, restart question and closing the window.
#include <windows.h>

#include "engine/RestartMarker.h"
#include "engine/SetupManager.h"
#include "system/LogSink.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "text/VnMultiLang.h"
#include "window/Main.h"
#include "window/Messages.h"
#include "window/PopupMsg.h"

int TMainForm::Popup(const std::wstring& title, const std::wstring& message, int style) {
  // The popup takes its texts in the system code page.
  MsgDlg->SetContent(ToAnsiString(title), ToAnsiString(message), style);
  return MsgDlg->ShowModal();
}

void TMainForm::OnSetupComplete() {
  EndRunWork();
  rook::Trace("m_bSilent");
  if (m_Switches.silent) return;  // a silent run shows nothing
  Popup(TranslateText(L"MissionComplete"), TranslateText(m_Switches.uninstall ? L"UninstallFinish" : L"InstallFinish"),
        0);
  const std::wstring question = TranslateText(L"RebootTips1") + L"\n" + TranslateText(L"RebootTips2");
  if (Popup(TranslateText(L"RebootTitle"), question, 1) == vcl::mrOk) {
    m_bRestartStarted = RestartWindows();
    rook::Log(m_bRestartStarted ? "Restart: the user chose it; started"
                                : "Restart: the user chose it, but Windows refused to restart");
  } else {
    rook::Log("Restart: the user chose to restart later");
  }
  ::SendMessageW(Handle(), WM_SETUP_CLOSE, 0, 0);
}

void TMainForm::OnSetupClose() {
  m_RunDisplay->SetState(RunState::kClosing);
  CloseWindow();
}

void TMainForm::OnFolderRefused() {
  EndRunWork();
  if (!m_Switches.silent) {
    Popup(TranslateText(L"Error"),
          L"Orvo Suite 3 cannot be installed in " + ToWideString(m_SetupManager->GetRootPath()) +
              L": the folder must be on a local fixed disk, not on a network or removable drive, and it must be "
              L"possible to create it. Nothing was installed.",
          0);
  }
  m_RunDisplay->SetState(RunState::kClosing);
  ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::OnAppsRunning() {
  EndRunWork();
  if (!m_Switches.silent) Popup(TranslateText(L"Error"), TranslateText(L"TryAgainMessage"), 0);
  m_RunDisplay->SetState(RunState::kClosing);
  ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
}
