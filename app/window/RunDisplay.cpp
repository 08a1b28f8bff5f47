#include "window/RunDisplay.h"

#include <windows.h>

#include <cstdio>

#include "gui/widget/MyProgressBar.h"
#include "system/Assert.h"
#include "system/Trace.h"
#include "text/VnMultiLang.h"
#include "window/ErrorBoxes.h"
#include "window/Messages.h"

namespace {

// The State cell of a row once its setup program has run.
std::wstring RowResultText(const AppResult& result, bool uninstall) {
  if (result.failure != AppFailure::kNone) return TranslateText(uninstall ? L"UninstallFailed" : L"InstallFailed");
  return TranslateText(uninstall ? L"Uninstalled" : L"Installed");
}

}  // namespace

RunDisplay::RunDisplay(vcl::TForm& form, bool uninstallMode) : m_form(form), m_bUninstallMode(uninstallMode) {}

void RunDisplay::Display(const std::function<void()>& fn) {
  // Closed while the run went on: the run finishes unseen.
  if (m_form.HandleAllocated()) m_form.Synchronize(fn);
}

int RunDisplay::RowOf(const AppId& app) const {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i] == app) return static_cast<int>(i);
  }
  return -1;
}

void RunDisplay::SetCell(int row, listcol::Column column, const std::wstring& text) {
  if (row < 0) return;
  Display([&] { m_controls.list->Item(row)->SetSubItem(listcol::SubItemOf(column), text); });
}

void RunDisplay::SetStatus(const std::wstring& status, const std::wstring& percent) {
  Display([&] {
    m_controls.status->SetCaption(status);
    m_controls.percent->SetCaption(percent);
  });
}

void RunDisplay::ShowPreparing() { SetStatus(TranslateText(L"Preparing..."), L"0 %"); }

void RunDisplay::ShowComplete() { SetStatus(TranslateText(L"Complete"), L"100 %"); }

void RunDisplay::Complete() {
  rook::TraceW(L"SendMessage(Handle, WM_SETUP_COMPELETE, 0, 0 );");
  ::SendMessageW(m_form.Handle(), WM_SETUP_COMPELETE, 0, 0);
}

void RunDisplay::AdvanceProgress() {
  Display([&] {
    gs::MyProgressBar* bar = m_controls.progress;
    ORVO_ASSERT(bar->Max() != 0);
    bar->SetPosition(bar->Position() + 1);
    wchar_t percent[32];
    std::swprintf(percent, 32, L"%d %%", bar->Position() * 100 / bar->Max());
    m_controls.percent->SetCaption(percent);
  });
}

void RunDisplay::OnPreparing(int steps) {
  Display([&] {
    m_controls.progress->SetMin(0);
    m_controls.progress->SetMax(steps);
  });
  ShowPreparing();
}

void RunDisplay::OnRowState(const AppId& app, RowState state) {
  const int row = RowOf(app);
  switch (state) {
    case RowState::kInstalling:
      SetCell(row, listcol::kState, TranslateText(L"Installing..."));
      break;
    case RowState::kUninstalling:
      SetCell(row, listcol::kState, TranslateText(L"Uninstalling"));
      break;
    case RowState::kInstalled:
    case RowState::kUninstalled:
      break;  // the row's result has been shown with OnAppFinished
  }
}

void RunDisplay::OnAppStarting(const AppId&, const std::wstring& shownName) {
  m_currentName = shownName;
  const std::wstring status = m_bUninstallMode ? TranslateText(L"Uninstalling...") + shownName + L" "
                                               : TranslateText(L"Installing") + L" " + shownName + L" ... ";
  Display([&] { m_controls.status->SetCaption(status); });
}

void RunDisplay::OnAppFinished(const AppResult& result) {
  if (result.failure != AppFailure::kNone) m_failedNames.push_back(m_currentName);
  const int row = result.listed ? RowOf(result.app) : -1;
  if (row >= 0) {
    SetCell(row, listcol::kState, RowResultText(result, m_bUninstallMode));
    if (!m_bUninstallMode && result.failure == AppFailure::kNone) {
      // The installed version is now the package's; a failed install leaves it as it was.
      Display([&] {
        vcl::TListItem* item = m_controls.list->Item(row);
        item->SetSubItem(listcol::SubItemOf(listcol::kInstalledVersion),
                         item->SubItem(listcol::SubItemOf(listcol::kPackageVersion)));
      });
    }
  }
  // A failure is told once, by the finish popup that names every failed application; its result codes
  // are in the log.
  AdvanceProgress();
}

void RunDisplay::OnComplete() { ShowComplete(); }

void RunDisplay::OnEnd(RunResult result) {
  if (!m_form.HandleAllocated()) return;
  // Failed applications change the exit code, not the window's completion.
  if (result == RunResult::kFolderRefused) {
    ::SendMessageW(m_form.Handle(), WM_SETUP_FOLDERREFUSED, 0, 0);
  } else if (result == RunResult::kNoDataFolder) {
    ::SendMessageW(m_form.Handle(), WM_SETUP_NODATAFOLDER, 0, 0);
  } else if (result == RunResult::kDiskFull) {
    ::SendMessageW(m_form.Handle(), WM_SETUP_DISKFULL, 0, 0);
  } else if (result != RunResult::kAppsRunning) {
    Complete();
  } else {
    ::SendMessageW(m_form.Handle(), WM_SETUP_APPRUNNING, m_bUninstallMode ? 1 : 0, 0);
  }
}
