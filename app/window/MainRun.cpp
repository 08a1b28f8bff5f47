// The install and uninstall runs: on a worker thread in window mode (every display change is carried out
// on the window thread while the worker waits), on the window thread in silent mode.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/ModelTypeWmi.h"
#include "engine/AppCloser.h"
#include "engine/DataFolder.h"
#include "engine/RestartMarker.h"
#include "engine/SetupHelper.h"
#include "engine/SetupManager.h"
#include "engine/SetupOperation.h"
#include "engine/SuiteKeys.h"
#include "system/Assert.h"
#include "system/TextConv.h"
#include "system/Trace.h"
#include "system/WinRegistry.h"
#include "text/VersionIni.h"
#include "text/VnMultiLang.h"
#include "window/Main.h"
#include "window/Messages.h"

namespace {
constexpr int kStateColumn = 0;
constexpr int kPackageVersionColumn = 2;
constexpr int kInstalledVersionColumn = 3;
}  // namespace

DWORD WINAPI TMainForm::InstallThreadProc(LPVOID form) { return static_cast<TMainForm*>(form)->InstallWorker(); }

DWORD WINAPI TMainForm::UninstallThreadProc(LPVOID form) {
  return static_cast<TMainForm*>(form)->UninstallWorker();
}

void TMainForm::StartRun() {
  HANDLE thread = ::CreateThread(nullptr, 0, m_bUninstallMode ? &UninstallThreadProc : &InstallThreadProc, this, 0,
                                 nullptr);
  if (thread != nullptr) ::CloseHandle(thread);
}

void TMainForm::RunSilent() {
  if (m_bUninstallMode) {
    CheckAllApps();
    m_bAllChecked = true;
    UninstallWorker();
  } else {
    if (m_bSelectAll) CheckAllApps();
    InstallWorker();
  }
  // The window-mode path restarts the compatibility service in the destructor, which a silent run
  // never reaches.
  RestartCompatibilityService();
  ::ExitProcess(0);
}

// Row access for the worker: the list belongs to the window thread.
bool TMainForm::IsRowChecked(int row) {
  bool checked = false;
  Synchronize([&] { checked = AppListView->Item(row)->Checked(); });
  return checked;
}

int TMainForm::RowCount() {
  int count = 0;
  Synchronize([&] { count = AppListView->ItemCount(); });
  return count;
}

void TMainForm::SetCell(int row, int subItem, const std::wstring& text) {
  if (m_bSilent) return;
  Synchronize([&] { AppListView->Item(row)->SetSubItem(subItem, text); });
}

std::wstring TMainForm::GetCell(int row, int subItem) {
  std::wstring text;
  Synchronize([&] { text = AppListView->Item(row)->SubItem(subItem); });
  return text;
}

void TMainForm::SetStatus(const std::wstring& status, const std::wstring& percent) {
  Synchronize([&] {
    m_StatusLabel->SetCaption(status);
    m_PercentLabel->SetCaption(percent);
  });
}

DWORD TMainForm::InstallWorker() {
  if (!CloseRunningApps()) {
    ::SendMessageW(Handle(), WM_SETUP_APPRUNNING, 0, 0);
    return 0;
  }
  CreateRestartMarker();

  {
    rook::RegAccessor suiteKey;
    if (suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) {
      (void)suiteKey.WriteString("RootPath", m_SetupManager->GetRootPath());
      suiteKey.Flush();
    }
  }
  WriteModelTypeWmi();

  const _ORVO_SUITE_APP_INFOW keystone = m_SetupManager->GetKeystoneInfo();
  const bool hasKeystone = keystone.szSetupPath[0] != L'\0';
  const int rows = RowCount();
  std::vector<bool> checked(static_cast<size_t>(rows));
  int steps = hasKeystone ? 1 : 0;
  for (int i = 0; i < rows; ++i) {
    checked[static_cast<size_t>(i)] = IsRowChecked(i);
    if (checked[static_cast<size_t>(i)]) ++steps;
  }

  if (!m_bSilent) {
    Synchronize([&] {
      SetupProgressBar->SetMin(0);
      SetupProgressBar->SetMax(steps);
    });
  }
  ShowPreparing();

  if (hasKeystone) {
    InstallOneApp(keystone.szSetupPath, keystone.szName);
    ResetVersionKey();
  }

  for (int i = 0; i < rows; ++i) {
    const _ORVO_SUITE_APP_INFOW info = m_SetupManager->GetAppInfo(i);
    if (std::wstring(info.szName) == suite::kKeystoneNameW || !checked[static_cast<size_t>(i)]) continue;
    SetCell(i, kStateColumn, TranslateText(L"Installing..."));
    InstallOneApp(info.szSetupPath, info.szDisplayName);
    if (info.bHasUUID) m_SetupManager->CopySetupIni(i);
    SetCell(i, kStateColumn, TranslateText(L"Installed"));
    if (!m_bSilent) SetCell(i, kInstalledVersionColumn, GetCell(i, kPackageVersionColumn));
  }

  ShowComplete();

  rook::TraceW(L"m_SetupHelper->InstallComplete(obj,path);");
  m_SetupHelper->InstallComplete(m_SetupManager->GetRootPath(), GetCommonDataFolder());

  rook::TraceW(L"Complete();");
  Complete();
  return 0;
}

DWORD TMainForm::UninstallWorker() {
  if (!CloseRunningApps()) {
    ::SendMessageW(Handle(), WM_SETUP_APPRUNNING, 1, 0);
    return 0;
  }
  CreateRestartMarker();

  const int rows = RowCount();
  std::vector<bool> checked(static_cast<size_t>(rows));
  int checkedCount = 0;
  for (int i = 0; i < rows; ++i) {
    checked[static_cast<size_t>(i)] = IsRowChecked(i);
    if (checked[static_cast<size_t>(i)]) ++checkedCount;
  }
  const bool allSelected = checkedCount == rows;
  const int steps = checkedCount + (allSelected ? 1 : 0);

  if (!m_bSilent) {
    Synchronize([&] {
      SetupProgressBar->SetMin(0);
      SetupProgressBar->SetMax(steps);
    });
  }
  ShowPreparing();

  for (int i = 0; i < rows; ++i) {
    if (!checked[static_cast<size_t>(i)]) continue;
    const _ORVO_SUITE_APP_INFOW info = m_SetupManager->GetAppInfo(i);
    SetCell(i, kStateColumn, TranslateText(L"Uninstalling"));
    UninstallOneApp(info.szName, info.szDisplayName, info.bDowngradeNotify != FALSE);
    SetCell(i, kStateColumn, TranslateText(L"Uninstalled"));
  }
  if (allSelected) UninstallOneApp(suite::kKeystoneNameW, suite::kKeystoneNameW, false);

  ShowComplete();

  if (m_bUninstallMode && m_bAllChecked) m_SetupHelper->UninstallComplete(GetCommonDataFolder());

  Complete();
  return 0;
}

void TMainForm::InstallOneApp(const std::wstring& setupPath, const std::wstring& name) {
  if (!m_bSilent) {
    Synchronize([&] { m_StatusLabel->SetCaption(TranslateText(L"Installing") + L" " + name + L" ... "); });
  }
  (void)m_SetupManager->Execute(setupPath, false);
  AdvanceProgress();
}

void TMainForm::UninstallOneApp(const std::wstring& name, const std::wstring& shownName, bool removeAll) {
  if (!m_bSilent) {
    Synchronize([&] { m_StatusLabel->SetCaption(TranslateText(L"Uninstalling...") + shownName + L" "); });
  }
  const int32_t result = m_SetupManager->Execute(name, removeAll);
  if (result != 1) {
    const DWORD error = ::GetLastError();
    wchar_t message[1050];
    std::swprintf(message, 1050, L"Uninstall %ls fail! Error code = (%d, %d)", name.c_str(), static_cast<int>(result),
                  static_cast<int>(error));
    ::MessageBoxW(nullptr, message, L"Error", MB_OK);
  }
  AdvanceProgress();
}

void TMainForm::AdvanceProgress() {
  if (m_bSilent) return;
  Synchronize([&] {
    ORVO_ASSERT(SetupProgressBar->Max() != 0);
    SetupProgressBar->SetPosition(SetupProgressBar->Position() + 1);
    wchar_t percent[32];
    std::swprintf(percent, 32, L"%d %%", SetupProgressBar->Position() * 100 / SetupProgressBar->Max());
    m_PercentLabel->SetCaption(percent);
  });
}

void TMainForm::ShowPreparing() {
  if (m_bSilent) return;
  SetStatus(TranslateText(L"Preparing..."), L"0 %");
}

void TMainForm::ShowComplete() {
  if (m_bSilent) return;
  SetStatus(TranslateText(L"Complete"), L"100 %");
}

void TMainForm::Complete() {
  rook::TraceW(L"SendMessage(Handle, WM_SETUP_COMPELETE, 0, 0 );");
  ::SendMessageW(Handle(), WM_SETUP_COMPELETE, 0, 0);
}

void TMainForm::ResetVersionKey() {
  const std::string version = ToAnsiString(ReadVersionIni(L"common", L"version"));
  rook::RegAccessor suiteKey;
  if (!suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false)) return;
  std::vector<std::string> names;
  if (suiteKey.SubKeyNames(names)) {
    for (const std::string& name : names) {
      if (!name.empty() && name[0] >= '0' && name[0] <= '9') (void)suiteKey.DeleteSubKeyTree(name);
    }
  }
  if (version.empty()) return;
  rook::RegAccessor versionKey;
  (void)versionKey.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey + version, true, false);
}
