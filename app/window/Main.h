#pragma once
// The main window: start-up sequence, application list and selection, install and uninstall runs, and
// their completion.

#include <windows.h>

#include <memory>
#include <string>

#include "engine/AppInfo.h"
#include "vcl/Vcl.h"
#include "window/FormDrag.h"

class CSetupManager;
class CSetupHelper;

class TMainForm : public vcl::TForm {
public:
  explicit TMainForm(vcl::TComponent* owner);
  ~TMainForm() override;

  void WndProc(vcl::TMessage& msg) override;

  // Controls the workflow drives. Only AppListView exists before FormCreate (and in silent mode).
  vcl::TListView* AppListView = nullptr;
  vcl::TButton* m_CloseButton = nullptr;
  vcl::TButton* m_MinimizeButton = nullptr;
  vcl::TButton* m_ClearAllButton = nullptr;
  vcl::TButton* m_SelectAllButton = nullptr;
  vcl::TButton* m_InstallButton = nullptr;
  vcl::TButton* m_LeaveButton = nullptr;
  vcl::TButton* m_BrowseButton = nullptr;
  vcl::TLabel* m_SelectAppLabel = nullptr;
  vcl::TLabel* m_DescriptionLabel = nullptr;
  vcl::TLabel* m_DestFolderLabel = nullptr;
  vcl::TLabel* m_RequirementLabel = nullptr;
  vcl::TLabel* m_AvailableLabel = nullptr;
  vcl::TLabel* m_DestFolderValue = nullptr;
  vcl::TLabel* m_RequirementValue = nullptr;
  vcl::TLabel* m_AvailableValue = nullptr;
  vcl::TLabel* m_VersionLabel = nullptr;
  vcl::TLabel* m_StatusLabel = nullptr;
  vcl::TLabel* m_PercentLabel = nullptr;
  vcl::TProgressBar* SetupProgressBar = nullptr;

private:
  // Start-up
  void StartDriverThread();
  bool CheckStartConditions();
  void EnsureHelperService();
  void FormCreate(vcl::TObject* sender);
  void BuildControls();
  void SetColumnCaptions();

  // Application list and selection
  void FillAppList();
  int CheckAllApps();
  int UncheckAllApps();
  void UpdateSelectionInfo();
  void BrowseDestFolder();
  void ListWndProc(vcl::TMessage& msg);
  void CloseWindow();

  // Install and uninstall run
  void StartRun();
  void RunSilent();
  DWORD InstallWorker();
  DWORD UninstallWorker();
  void InstallOneApp(const std::wstring& setupPath, const std::wstring& name);
  void UninstallOneApp(const std::wstring& name, const std::wstring& shownName, bool removeAll);
  void ShowPreparing();
  void ShowComplete();
  void Complete();
  void ResetVersionKey();
  void AdvanceProgress();
  bool IsRowChecked(int row);
  int RowCount();
  void SetCell(int row, int subItem, const std::wstring& text);
  std::wstring GetCell(int row, int subItem);
  void SetStatus(const std::wstring& status, const std::wstring& percent);
  static DWORD WINAPI InstallThreadProc(LPVOID form);
  static DWORD WINAPI UninstallThreadProc(LPVOID form);

  // Completion
  void OnSetupComplete();
  void OnSetupClose();
  void OnAppsRunning();
  int Popup(const std::wstring& title, const std::wstring& message, int style);

  bool m_bUninstallMode = false;
  bool m_bSilent = false;
  bool m_bSelectAll = false;
  bool m_bAllChecked = false;
  bool m_bRunning = false;
  HANDLE m_hDriverThread = nullptr;
  std::unique_ptr<CSetupHelper> m_SetupHelper;
  std::unique_ptr<CSetupManager> m_SetupManager;
  vcl::TWndMethod m_OldListWndProc;
  ULONG_PTR m_GdiplusToken = 0;
  FormDrag m_Drag;
};

extern TMainForm* MainForm;
