#pragma once
// The main window: start-up sequence, application list and selection, the display of install and
// uninstall runs, and their completion.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AppInfo.h"
#include "engine/RunLogObserver.h"
#include "engine/RunObserver.h"
#include "engine/RunObserverList.h"
#include "engine/SetupRun.h"
#include "system/UniqueHandle.h"
#include "vcl/Vcl.h"
#include "window/FormDrag.h"

namespace gs {
class GsButton;
class GsLabel;
class MyProgressBar;
}  // namespace gs

class CSetupManager;
class CSetupHelper;

// How the start-up sequence of the main window ended and, once the window has closed, how the program's
// work ended. The entry function turns it into the exit code.
enum class StartOutcome {
  kShowWindow,         // start-up done: the window waits for the user
  kRestartPending,     // refused: Windows must restart first
  kModelUnsupported,   // refused: the motherboard does not support the suite
  kSuiteNotInstalled,  // refused: uninstall mode without an installed suite
  kLeftWithoutRun,     // the window was closed before any run
  kRunCompleted,       // a run did everything asked
  kRestartRequired,    // a run did everything asked; Windows must restart before the setup runs again
  kRestartStarted,     // a run did everything asked, and the restart the user asked for was started
  kAppsFailed,         // a run went through, but the install or uninstall of an application failed
  kAppsRunning,        // a run stopped because suite programs could not be closed
  kNoDataFolder,       // the common data folder could not be made or opened: nothing was changed
  kNotRegistered,      // a run handled every application, but the suite's uninstaller could not be put in place
  kUnexpectedError,    // an exception reached the entry function
};

// The window is also the observer of its runs: every display change is carried to the window thread.
class TMainForm : public vcl::TForm, private RunObserver {
public:
  explicit TMainForm(vcl::TComponent* owner);
  ~TMainForm() override;

  void WndProc(vcl::TMessage& msg) override;

  // How the start-up sequence ended (kShowWindow: the window is to be shown).
  [[nodiscard]] StartOutcome Outcome() const { return m_Outcome; }
  // How the program's work ended, once the window has closed: waits for a run that still goes on.
  [[nodiscard]] StartOutcome FinishOutcome();

protected:
  // The keyboard goes on to the list, the window's one control that takes it.
  void DoEnter() override;

private:
  // Start-up
  void StartDriverThread();
  [[nodiscard]] bool CheckStartConditions();
  void EnsureHelperService();
  void FormCreate(vcl::TObject* sender);

  // The skin, built by FormCreate in this order.
  void BuildSkinBackground();
  void SetColumnCaptions();
  void BuildProgressBar();
  void BuildButtons();
  void BuildLabels();
  // The list in the skin's colours, inside the frame the background draws around it.
  void BuildListLook();

  // Application list and selection
  void FillAppList();
  // Widens the State column, at the application column's cost, to the longest state text of the
  // language and mode: "Install failed" is longer than "Installed" in most languages.
  void FitStateColumn();
  int CheckAllApps();
  int UncheckAllApps();
  void UpdateSelectionInfo();
  void BrowseDestFolder();
  void ListWndProc(vcl::TMessage& msg);
  void CloseWindow();

  // Install and uninstall run: the sequence is the engine's (CSetupRun: InstallOneApp, UninstallOneApp,
  // ResetVersionKey); these start it and show it.
  void StartRun();
  void RunSilent();
  RunRequest TakeRunRequest();
  DWORD InstallWorker();
  DWORD UninstallWorker();
  static DWORD WINAPI RunThreadProc(LPVOID form);
  void ShowPreparing();
  void ShowComplete();
  void Complete();
  // The run's work is over (ended, stopped or failed): the session may end again.
  void EndRunWork();
  // Ends a run whose worker met an exception: says so, then closes the window.
  void FailRun(const std::string& what);
  // The window's outcome of a run that went through its engine.
  StartOutcome OutcomeOf(RunResult result) const;
  void AdvanceProgress();
  void SetCell(int row, int subItem, const std::wstring& text);
  void SetStatus(const std::wstring& status, const std::wstring& percent);
  // Runs fn on the window thread unless the window is gone (closed while a run went on).
  void Display(const std::function<void()>& fn);

  // RunObserver: the window's display of a run.
  void OnPreparing(int steps) override;
  void OnRowState(int row, RowState state) override;
  void OnAppStarting(int row, const std::wstring& shownName) override;
  void OnAppFinished(const AppResult& result) override;
  void OnComplete() override;
  void OnEnd(RunResult result) override;

  // Completion
  void OnSetupComplete();
  void OnSetupClose();
  void OnAppsRunning();
  int Popup(const std::wstring& title, const std::wstring& message, int style);

  // Controls the workflow drives, all owned by the form. Only AppListView exists before FormCreate (and
  // in silent mode).
  vcl::TListView* AppListView = nullptr;
  gs::GsButton* m_CloseButton = nullptr;
  gs::GsButton* m_MinimizeButton = nullptr;
  gs::GsButton* m_ClearAllButton = nullptr;
  gs::GsButton* m_SelectAllButton = nullptr;
  gs::GsButton* m_InstallButton = nullptr;
  gs::GsButton* m_LeaveButton = nullptr;
  gs::GsButton* m_BrowseButton = nullptr;
  gs::GsLabel* m_SelectAppLabel = nullptr;
  gs::GsLabel* m_DescriptionLabel = nullptr;
  gs::GsLabel* m_DestFolderLabel = nullptr;
  gs::GsLabel* m_RequirementLabel = nullptr;
  gs::GsLabel* m_AvailableLabel = nullptr;
  gs::GsLabel* m_DestFolderValue = nullptr;
  gs::GsLabel* m_RequirementValue = nullptr;
  gs::GsLabel* m_AvailableValue = nullptr;
  gs::GsLabel* m_VersionLabel = nullptr;
  vcl::TCustomLabel* m_StatusLabel = nullptr;
  gs::GsLabel* m_PercentLabel = nullptr;
  gs::MyProgressBar* SetupProgressBar = nullptr;
  // The background beneath everything; its picture is every skinned control's InputBkgnd.
  vcl::TImage* m_SkinImage = nullptr;

  StartOutcome m_Outcome = StartOutcome::kShowWindow;
  std::optional<RunResult> m_RunResult;  // written by the run's thread, read once it has ended
  // The names shown of the applications whose install or uninstall failed, in the order of the run; written
  // by the run's thread, read by the completion while that thread waits for it.
  std::vector<std::wstring> m_FailedNames;
  std::wstring m_CurrentAppName;  // the run's thread only
  bool m_bRestartStarted = false;
  bool m_bUninstallMode = false;
  bool m_bSilent = false;
  bool m_bSelectAll = false;
  bool m_bAllChecked = false;
  bool m_bRunning = false;
  // Where a started run is. From the start of a run until a completion handler closes the window, close
  // requests are refused; while its work goes on, the end of the session is too.
  enum class RunPhase { kNone, kWorking, kCompleting };
  RunPhase m_RunPhase = RunPhase::kNone;
  rook::ScopedHandle m_hDriverThread;
  std::unique_ptr<CSetupHelper> m_SetupHelper;
  std::unique_ptr<CSetupManager> m_SetupManager;
  std::unique_ptr<CSetupRun> m_SetupRun;
  std::unique_ptr<RunLogObserver> m_RunLog;
  std::unique_ptr<RunObserverList> m_RunObservers;  // the log, then the window
  RunRequest m_RunRequest;  // taken on the window thread before the worker starts; the worker only reads it
  rook::ScopedHandle m_hRunThread;
  vcl::TWndMethod m_OldListWndProc;
  FormDrag m_Drag;
};

extern TMainForm* MainForm;
