#pragma once
// Tests of the whole setup program: a started program driven as a user or a script would drive it (its
// system message boxes answered and recorded, its main window followed during a run), and the one
// fixture of these tests: a suite package of its own, the program's starts owned by the test, and a
// prefix left as found (the tests of one program share a prefix).

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/DriverPackage.h"
#include "support/SuiteAppProcess.h"
#include "support/SuitePackage.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"

namespace orvotest {

// Names of the sub-keys of an HKEY_LOCAL_MACHINE key (default view); empty when it does not open.
std::vector<std::string> RegSubKeys(const std::string& path);

// A system message box ("#32770") as it was seen before it was dismissed.
struct SeenBox {
  std::wstring title;
  std::wstring text;
};

// A started setup program, terminated when the object goes out of scope if it still runs. Unless told
// to leave them, a watcher thread dismisses (IDOK) every system message box the process shows and records
// it, and notes whether a window of the program became visible.
class SetupRun {
public:
  // kLeave: the test finds and answers the system dialogs itself (no watcher; Boxes() stays empty and
  // ShowedWindow() false).
  enum class SystemBoxes { kAnswer, kLeave };

  explicit SetupRun(SystemBoxes boxes = SystemBoxes::kAnswer) : m_answerBoxes(boxes == SystemBoxes::kAnswer) {}
  ~SetupRun();
  SetupRun(const SetupRun&) = delete;
  SetupRun& operator=(const SetupRun&) = delete;

  bool Start(const std::string& exe, const std::string& args);
  // Started with its first thread suspended: nothing of it has run until Resume.
  bool StartSuspended(const std::string& exe, const std::string& args);
  bool Resume();
  DWORD Pid() const { return m_pid; }
  bool IsRunning() const { return m_process.IsRunning(); }
  // Exit code, or -1 when it did not end within timeoutMs.
  // The exit code, or -1 when the program did not end in time: then the run log's last lines are printed,
  // which say where it stopped.
  int WaitForExit(DWORD timeoutMs = 30000);
  void End() { m_process.Terminate(); }

  // The boxes seen so far, in order.
  std::vector<SeenBox> Boxes() const;
  // Waits up to timeoutMs until a box has been seen whose title is this; true then.
  bool WaitForBox(const std::wstring& title, DWORD timeoutMs) const;
  // Whether any window of the process other than a system message box was ever seen visible.
  bool ShowedWindow() const { return m_showedWindow; }

  // The visible main window ("TMainForm") of this process; null when none within timeoutMs or when the
  // process ends first. Main() keeps the answer.
  HWND WaitForMainWindow(DWORD timeoutMs = 30000);
  HWND Main() const { return m_main; }
  // For a failure's message: how the program ended, or the windows it shows (a box with its text).
  std::string Describe() const;
  // A control of the main window by its id; null when absent.
  HWND Control(int id) const;
  // The popup ("TMsgDlg") of this process once it is visible with this message text; null when not
  // within timeoutMs.
  HWND WaitForPopup(const std::wstring& message, DWORD timeoutMs) const;

private:
  void Watch();

  const bool m_answerBoxes;
  SuiteAppProcess m_process;
  DWORD m_pid = 0;
  HWND m_main = nullptr;
  std::thread m_watcher;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_showedWindow{false};
  mutable std::mutex m_lock;
  std::vector<SeenBox> m_boxes;
};

// What a user sees of a run in the main window: status texts and percentages in the order they first
// appeared, and the progress positions.
struct ObservedRun {
  std::vector<std::wstring> statuses;
  std::vector<std::wstring> percents;
  std::set<int> positions;
  bool SawStatus(const std::wstring& text) const;
  bool SawPercent(const std::wstring& text) const;
};

// Polls the status label, the percentage label and the progress bar of form until the popup shows
// message; returns the popup, or null when it did not appear within timeoutMs.
HWND WatchRunUntilPopup(const SetupRun& run, HWND form, const std::wstring& message, ObservedRun& seen,
                        DWORD timeoutMs);

int ProgressPosition(HWND bar);
int ProgressMax(HWND bar);

class SetupProgramTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // An empty package (version.ini, language files, drivers); the test adds its applications.
  SuitePackage& MakePackage(const SuitePackageOptions& options = {});
  // The standard applications (Keystone, and the listed "Alpha", "Beta" and "Gamma", Gamma with
  // DowngradeNotify=1), each setup running runMs; keepAnswerFile names one whose uninstall leaves its
  // answer file.
  SuitePackage& MakeSuitePackage(int runMs = 0, const std::string& keepAnswerFile = "");
  SuitePackage& Package() { return *m_package; }

  // A start owned by the test, ended at its end; its system dialogs the test answers itself unless told
  // to have them answered and recorded.
  SetupRun& NewRun(SetupRun::SystemBoxes boxes = SetupRun::SystemBoxes::kLeave);
  // Starts the package's program with args and waits for its main window.
  SetupRun& StartWindow(const std::string& args = "") { return StartWindowOf(m_package->SetupExe(), args); }
  SetupRun& StartWindowOf(const std::string& exe, const std::string& args);
  // A silent install of every application of the package, then the restart marker it leaves removed so
  // the program may start again (as after a restart of Windows).
  void InstallSilently();

  // A text of the package's language file for language (e.g. L"English"); empty when missing.
  std::wstring Translation(const std::wstring& language, const wchar_t* key) const;
  std::wstring English(const wchar_t* key) const { return Translation(L"English", key); }

  // The setup programs that ran, in order, as "<application folder>" for an install and
  // "-<application folder>" for an uninstall ("+removeall" appended when it was asked for).
  std::vector<std::string> SetupsRun() const;
  // How often the substitute program exe was started.
  int CountStarts(const std::string& exe) const;

  ScopedToolLog m_log;

private:
  std::unique_ptr<SuitePackage> m_package;
  std::vector<std::unique_ptr<SetupRun>> m_runs;
};

}  // namespace orvotest
