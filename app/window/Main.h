#pragma once
// The main window: start-up sequence, application list and selection, the display of install and
// uninstall runs, and their completion.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/Detection.h"
#include "engine/RunLogObserver.h"
#include "engine/RunObserverList.h"
#include "engine/RunOutcome.h"
#include "engine/SetupRun.h"
#include "system/UniqueHandle.h"
#include "vcl/Classes.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "window/FormDrag.h"
#include "window/RunDisplay.h"

namespace gs {
class GsButton;
class GsLabel;
class MyProgressBar;
}  // namespace gs

class CSetupManager;
class CSetupHelper;
class PackageStage;

// The main form: start-up, the list (MainList.cpp), the run (MainRun.cpp) and its completion
// (MainCompletion.cpp); the skin (MainSkin.cpp) wires the buttons to them. The run's display is a
// RunDisplay the form owns beside the log's observer.
class TMainForm : public vcl::TForm {
public:
  // switches: the command line, parsed once by the entry function.
  TMainForm(vcl::TComponent* owner, const StartSwitches& switches);
  ~TMainForm() override;

  void WndProc(vcl::TMessage& msg) override;

  // How the start-up sequence ended (kShowWindow: the window is to be shown).
  [[nodiscard]] StartOutcome Outcome() const { return m_Outcome; }
  // How the program's work ended, once the window has closed: waits for a run that still goes on.
  [[nodiscard]] StartOutcome FinishOutcome();
  // Drops the staged copy of the package unless it became the uninstaller copy; before the run's last line.
  void EndStaging();

  // Escape is Leave (refused while a run works, as the close button is); Enter in the list presses the
  // action button; Tab goes through the list and the buttons.
  bool DialogKey(WORD key, vcl::TShiftState shift, bool repeat) override;

protected:
  // The skin's images of the new DPI, then the controls scaled and the suggested rectangle taken.
  void DpiChanged(int dpi, const RECT& suggested) override;
  // The high-contrast setting or the system's colours changed: the face follows them.
  void SystemColorsChanged() override;

private:
  // Start-up
  // The package's staging folder made and held beside the data folder (the uninstaller copy stages
  // nothing); false, with the outcome set, when it cannot be.
  [[nodiscard]] bool OpenStage();
  // The board's WMI model type, through the staged probe library.
  void StoreModelType();
  void StartDriverThread();
  // The stored layout's columns of the list, with their captions.
  void AddListColumns();
  [[nodiscard]] bool CheckStartConditions();
  // Ends the start with kPackageRefused once a program or library of the package has been refused.
  [[nodiscard]] bool StopForRefusedFiles();
  // Resolves the start's selection and tells the /apps= names no record has; true when they were all that
  // was asked and nobody may be asked instead: the start ends then (kNothingOffered).
  [[nodiscard]] bool StopForNamesNotOffered();
  // Repair: keeps the registered applications for the plan; stops the start when none is (1605).
  [[nodiscard]] bool StopForRepairOfNothing();
  void EnsureHelperService();
  void FormCreate(vcl::TObject* sender);

  // The skin in these steps, in this order, before the list is filled; FormCreate completes it.
  void BuildSkin();
  void TellHeldImageMessages();
  void BuildSkinBackground();
  void SetColumnCaptions();
  void BuildProgressBar();
  void BuildButtons();
  void BuildLabels();
  // The list in the skin's colours, inside the frame the background draws around it.
  void BuildListLook();
  // The destination field's image drawn into the background as it shows at dpi.
  void DrawDestinationField(int dpi);
  // The skin, or while Windows runs a high-contrast theme the plain face in the theme's colours: the
  // background, every skinned control, the status text and the list. Drawn anew on every call.
  void ApplyFace();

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
  // The checked rows, read before a run starts.
  RunRequest TakeRunRequest();

  // The Install or Uninstall button: the list's selection goes to a run, every control is disabled.
  void BeginRun();
  // Frees the list view and closes the window.
  void CloseWindow();

  // Install and uninstall run: the sequence is the engine's (CSetupRun and its plan); these start it.
  void StartRun(const RunRequest& request);
  // The whole silent run, on the window thread: its selection comes from the records and the switches.
  void RunSilent();
  // Writes the selection to the /saveinf= file, when one was named.
  void SaveSelection(const std::vector<AppId>& selected);
  DWORD InstallWorker();
  DWORD UninstallWorker();
  static DWORD WINAPI RunThreadProc(LPVOID form);
  // The run's work is over (ended, stopped or failed): the session may end again.
  void EndRunWork();
  // Ends a run whose worker met an exception: says so, then closes the window.
  void FailRun(const std::string& what);

  // Completion
  void OnSetupComplete();
  void OnSetupClose();
  void OnAppsRunning();
  void OnFolderRefused();
  void OnNoDataFolder();
  // A drive lacked room: says which, then closes the window.
  void OnDiskFull();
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
  bool m_bPlainFace = false;  // the face ApplyFace drew last

  const StartSwitches m_Switches;
  // The run's display and where a started run is (RunState); made first, as WndProc reads it.
  std::unique_ptr<RunDisplay> m_RunDisplay;
  // A missing skin image found while the skin is built ahead is told only when the window would be built:
  // after every start-up check, and not at all when the start stops.
  struct HeldImageMessage {
    std::wstring text, caption;
  };
  std::vector<HeldImageMessage> m_HeldImageMessages;
  StartOutcome m_Outcome = StartOutcome::kShowWindow;
  // What the start-up found, the start's selection resolved against the engine's records.
  Detection m_Detected;
  // Until FormCreate has built the window (for good in a silent run): the program's own messages are not
  // acted on.
  bool m_bStarting = true;
  std::optional<RunResult> m_RunResult;  // written by the run's thread, read once it has ended
  bool m_bRestartStarted = false;
  rook::ScopedHandle m_hDriverThread;
  // Everything of the package starts and loads from it; it outlives the engine, the helper and the threads.
  std::unique_ptr<PackageStage> m_Stage;
  std::unique_ptr<CSetupHelper> m_SetupHelper;
  std::unique_ptr<CSetupManager> m_SetupManager;
  std::unique_ptr<CSetupRun> m_SetupRun;
  std::unique_ptr<RunLogObserver> m_RunLog;
  std::unique_ptr<RunObserverList> m_RunObservers;  // the log, then the display
  RunRequest m_RunRequest;  // taken on the window thread before the worker starts; the worker only reads it
  rook::ScopedHandle m_hRunThread;
  vcl::TWndMethod m_OldListWndProc;
  FormDrag m_Drag;
};

extern TMainForm* MainForm;
