/*
 * Starts the setup program, follows it from outside through its windows, exit code and log, and
 * puts the prefix in order around each test. A run starts at once, or suspended until Resume; when
 * boxes are to be answered, a second thread dismisses them and passes what it saw to the test
 * under m_lock. The test's own thread looks for the main window, and Control works on the one it
 * found, so WaitForMainWindow has to come first. The fixture owns the package and the runs, and
 * TearDown ends processes before it lets go of the package and removes the suite's traces.
 */
#include "support/SetupProgramTest.h"

#include <commctrl.h>

#include <cstdio>

#include "support/RunLogFile.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

namespace orvotest {

std::vector<std::string> RegSubKeys(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExA overwrites size with the length of the name it returns, so the full buffer
    // size is set again for each key.
    DWORD size = sizeof name;
    if (::RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  ::RegCloseKey(key);
  return names;
}

// The watcher uses m_process, m_lock and m_boxes, so it is joined here, before the members are
// destroyed. The join can take about 5 s while a box is being dismissed.
SetupRun::~SetupRun() {
  m_stop = true;
  if (m_watcher.joinable()) m_watcher.join();
  // m_process ends the program if it still runs.
}

bool SetupRun::Start(const std::string& exe, const std::string& args) {
  if (!m_process.Start(exe, args)) return false;
  // Set before the watcher starts, because Watch reads m_pid without the lock.
  m_pid = ::GetProcessId(m_process.Handle());
  if (m_answerBoxes) m_watcher = std::thread([this] { Watch(); });
  return true;
}

// No watcher yet: a suspended program shows no box. The pid is already known, so the test can
// prepare for it before Resume.
bool SetupRun::StartSuspended(const std::string& exe, const std::string& args) {
  if (!m_process.StartSuspended(exe, args)) return false;
  m_pid = ::GetProcessId(m_process.Handle());
  return true;
}

bool SetupRun::Resume() {
  if (!m_process.Resume()) return false;
  if (m_answerBoxes) m_watcher = std::thread([this] { Watch(); });
  return true;
}

void SetupRun::Watch() {
  while (!m_stop) {
    if (HWND box = FindVisibleWindowOf(m_pid, L"#32770")) {
      // Read before IDOK is posted, as the texts go with the box.
      const SeenBox seen{WindowText(box), DialogStaticText(box)};
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_boxes.push_back(seen);
      }
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      // The same box must not be recorded twice while it goes away.
      for (int i = 0; i < 250 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) ::Sleep(20);
      // Looks again at once, so boxes shown one after another are each answered. One still visible
      // after 250 x 20 ms = 5 s is recorded and answered again.
      continue;
    }
    if (!m_showedWindow && (FindVisibleWindowOf(m_pid, L"TMainForm") || FindVisibleWindowOf(m_pid, L"TMsgDlg"))) {
      m_showedWindow = true;
    }
    // Also the pause between two looks: 10 ms while the program runs, none once it has ended.
    if (::WaitForSingleObject(m_process.Handle(), 10) == WAIT_OBJECT_0) break;
  }
}

// Returns a copy, so the test can walk through it while the watcher goes on adding boxes.
std::vector<SeenBox> SetupRun::Boxes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_boxes;
}

// Reads what the watcher records, so with kLeave it can only run into the time limit. The title
// must match exactly.
bool SetupRun::WaitForBox(const std::wstring& title, DWORD timeoutMs) const {
  return WaitUntil(
      [&] {
        for (const SeenBox& box : Boxes()) {
          if (box.title == title) return true;
        }
        return false;
      },
      timeoutMs);
}

HWND SetupRun::WaitForMainWindow(DWORD timeoutMs) {
  // Dropped first, so that after a failed wait Main() and Control() give null and not an earlier
  // window.
  m_main = nullptr;
  WaitUntil(
      [&] {
        m_main = FindVisibleWindowOf(m_pid, L"TMainForm");
        // A program that has ended will show no window, so the wait need not use up its time
        // limit.
        return m_main != nullptr || !IsRunning();
      },
      timeoutMs);
  return m_main;
}

namespace {

struct ShownSearch {
  DWORD pid;
  std::string shown;
};

// Each visible top-level window of the process as its class and title; a system box with its text. The
// title is asked with a time limit: the window's thread may be the one that hangs.
BOOL CALLBACK AddShownWindow(HWND wnd, LPARAM lParam) {
  auto* search = reinterpret_cast<ShownSearch*>(lParam);
  // TRUE keeps EnumWindows going; FALSE would end the search at the first foreign or hidden
  // window.
  if (WindowProcessId(wnd) != search->pid || !::IsWindowVisible(wnd)) return TRUE;
  wchar_t name[64] = {};
  ::GetClassNameW(wnd, name, 64);
  wchar_t title[256] = {};
  DWORD_PTR length = 0;
  (void)::SendMessageTimeoutW(wnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(title), SMTO_ABORTIFHUNG, 1000, &length);
  // Each entry brings its own leading space, which is why Describe writes " nothing" with one too.
  search->shown += " " + Narrow(name) + " \"" + Narrow(title) + "\"";
  if (::lstrcmpW(name, L"#32770") == 0) search->shown += ": " + Narrow(DialogStaticText(wnd));
  return TRUE;
}

}  // namespace

std::string SetupRun::Describe() const {
  if (!IsRunning()) {
    DWORD code = 0;
    ::GetExitCodeProcess(m_process.Handle(), &code);
    return "the program ended with " + std::to_string(code);
  }
  ShownSearch search{m_pid, {}};
  ::EnumWindows(AddShownWindow, reinterpret_cast<LPARAM>(&search));
  return "the program still runs, showing" + (search.shown.empty() ? std::string(" nothing") : search.shown);
}

HWND SetupRun::Control(int id) const { return m_main != nullptr ? FindChildById(m_main, id) : nullptr; }

HWND SetupRun::WaitForPopup(const std::wstring& message, DWORD timeoutMs) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        HWND popup = FindVisibleWindowOf(m_pid, L"TMsgDlg");
        // A popup with another message does not count; the wait goes on until the text matches.
        if (popup != nullptr && ControlText(popup, ctlid::kPopupMessage) == message) found = popup;
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

bool ObservedRun::SawStatus(const std::wstring& text) const {
  for (const std::wstring& status : statuses) {
    if (status == text) return true;
  }
  return false;
}

bool ObservedRun::SawPercent(const std::wstring& text) const {
  for (const std::wstring& percent : percents) {
    if (percent == text) return true;
  }
  return false;
}

HWND WatchRunUntilPopup(const SetupRun& run, HWND form, const std::wstring& message, ObservedRun& seen,
                        DWORD timeoutMs) {
  HWND bar = FindChildById(form, ctlid::kProgress);
  const DWORD start = ::GetTickCount();
  // The unsigned difference stays right when GetTickCount wraps round to 0.
  while (::GetTickCount() - start < timeoutMs) {
    const std::wstring s = ControlText(form, ctlid::kStatus);
    const std::wstring p = ControlText(form, ctlid::kPercent);
    // Only a change from the last entry is added: A, A, B, A is kept as A, B, A. A text shown for
    // less than one pass can be missed.
    if (seen.statuses.empty() || seen.statuses.back() != s) seen.statuses.push_back(s);
    if (seen.percents.empty() || seen.percents.back() != p) seen.percents.push_back(p);
    seen.positions.insert(ProgressPosition(bar));
    // Looked for after the labels and the bar are read, so the pass that finds the popup has
    // recorded them too. The limit of 0 leaves the pacing to this loop.
    if (HWND popup = run.WaitForPopup(message, 0)) return popup;
    ::Sleep(5);
  }
  return nullptr;
}

// The message carries no pointer, so it also works on a bar of another process.
int ProgressPosition(HWND bar) { return static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0)); }

// FALSE asks for the upper end of the range; TRUE would give the lower.
int ProgressMax(HWND bar) { return static_cast<int>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0)); }

void SetupProgramTest::SetUp() {
  RemoveSuiteTraces();
  // Each test reads only the logs of its own runs.
  for (const std::string& path : RunLogPaths()) ::DeleteFileA(path.c_str());
}

// The order matters: the runs end first, so that they start nothing new, then the programs they
// left behind, and only then are the package and the traces removed.
void SetupProgramTest::TearDown() {
  for (auto& run : m_runs) run->End();
  if (m_package) EndProcessesBelow(m_package->Root(), 3000);
  EndProcessesBelow(SuiteDataFolder(), 3000);
  // The run's staged copy beside it, where the package's programs ran from.
  std::string staged = SuiteDataFolder();
  // Inserted before the closing backslash: "C:\Data\" becomes "C:\Data.new\".
  staged.insert(staged.size() - 1, ".new");
  EndProcessesBelow(staged, 3000);
  // The maker's folder below Program Files: every install folder a test proposes lies there.
  std::string maker = DefaultInstallFolder();
  // Cuts the last folder off, starting the search before the closing backslash: "C:\Maker\Suite\"
  // becomes "C:\Maker\".
  maker.erase(maker.find_last_of('\\', maker.size() - 2) + 1);
  EndProcessesBelow(maker, 3000);
  // The helper service lingers a moment after its last client; its files cannot go before it ends.
  WaitForNoProcess(L"KprtSvc.exe");
  // Read before RemoveSuiteTraces, which is told with it where the suite was installed.
  const std::string root = RegReadString(kSuiteKeyPath, "RootPath");
  m_package.reset();
  RemoveSuiteTraces(root);
}

// The reference holds until the next MakePackage or TearDown, which destroy the package.
SuitePackage& SetupProgramTest::MakePackage(const SuitePackageOptions& options) {
  m_package = std::make_unique<SuitePackage>(options);
  return *m_package;
}

SuitePackage& SetupProgramTest::MakeSuitePackage(int runMs, const std::string& keepAnswerFile) {
  // With runMs 200 and keepAnswerFile "Beta", Beta gets "RunMs=200" and "KeepAnswerFile=1", the
  // others "RunMs=200" alone.
  MakePackage().AddStandardApps([&](const std::string& name) {
    std::string lines = "RunMs=" + std::to_string(runMs) + "\r\n";
    if (name == keepAnswerFile) lines += "KeepAnswerFile=1\r\n";
    return lines;
  });
  return *m_package;
}

int SetupRun::WaitForExit(DWORD timeoutMs) {
  const int code = m_process.WaitForExit(timeoutMs);
  if (code != -1) return code;
  const RunLogFile log = FindRunLog(Pid());
  std::string tail;
  // The last 12 lines at most: of 30 lines, those from index 18. The comparison keeps the unsigned
  // subtraction from going below 0.
  const size_t from = log.lines.size() > 12 ? log.lines.size() - 12 : 0;
  for (size_t i = from; i < log.lines.size(); ++i) tail += "  " + log.stamps[i] + " " + log.lines[i] + "\n";
  std::printf("The setup program (process %lu) did not end within %lu ms; its log %s ends:\n%s",
              static_cast<unsigned long>(Pid()), static_cast<unsigned long>(timeoutMs),
              log.path.empty() ? "(none)" : log.path.c_str(), tail.c_str());
  return code;
}

SetupRun& SetupProgramTest::NewRun(SetupRun::SystemBoxes boxes) {
  // Held by pointer, so references handed out earlier stay valid when the vector grows.
  m_runs.push_back(std::make_unique<SetupRun>(boxes));
  return *m_runs.back();
}

// EXPECT and not ASSERT, which cannot be used in a function that returns a value; the run is
// returned even when no window came. Describe is called only on a failure.
SetupRun& SetupProgramTest::StartWindowOf(const std::string& exe, const std::string& args) {
  SetupRun& run = NewRun();
  EXPECT_TRUE(run.Start(exe, args)) << exe;
  EXPECT_NE(run.WaitForMainWindow(), nullptr) << "no main window for " << exe << " " << args << ": " << run.Describe();
  return run;
}

// A failed ASSERT leaves only this function; the calling test goes on unless it checks for a fatal
// failure.
void SetupProgramTest::InstallSilently() {
  SetupRun& run = NewRun();
  ASSERT_TRUE(run.Start(m_package->SetupExe(), "-s -a"));
  ASSERT_EQ(run.WaitForExit(120000), 3010);  // done; the marker asks for the restart
  ASSERT_TRUE(::DeleteFileA((SuiteDataFolder() + "lock").c_str()));
}

std::wstring SetupProgramTest::Translation(const std::wstring& language, const wchar_t* key) const {
  const std::wstring file = Widen(m_package->Root()) + L"LangFiles\\" + language + L"\\" + language + L".ini";
  wchar_t text[4096] = {};
  ::GetPrivateProfileStringW(L"Translations", key, L"", text, 4096, file.c_str());
  return text;
}

std::vector<std::string> SetupProgramTest::SetupsRun() const {
  std::vector<std::string> runs;
  for (const ScopedToolLog::Start& start : m_log.Starts()) {
    const std::string& cmd = start.commandLine;
    if (start.exe == "Setup.exe") {
      // "...\<application>\AppSetup\Setup.exe" -s -f2"..."
      const size_t end = cmd.find("\\AppSetup\\Setup.exe");
      // A Setup.exe started from elsewhere than an AppSetup folder, such as the suite's own, is
      // not an application's and is left out.
      if (end == std::string::npos) continue;
      // The folder name lies between this backslash and end: "C:\p\Alpha\AppSetup\Setup.exe" gives
      // "Alpha".
      const size_t begin = cmd.rfind('\\', end - 1);
      runs.push_back(cmd.substr(begin + 1, end - begin - 1));
    } else if (start.exe == "Uninstall.exe") {
      // "...\<application>\Uninstall.exe" -s -u [-removeall ]-f1"..."
      const size_t end = cmd.find("\\Uninstall.exe");
      if (end == std::string::npos) continue;
      const size_t begin = cmd.rfind('\\', end - 1);
      // For example "-Alpha", or "-Alpha+removeall" when everything was to go.
      std::string run = "-" + cmd.substr(begin + 1, end - begin - 1);
      if (cmd.find("-removeall") != std::string::npos) run += "+removeall";
      runs.push_back(run);
    }
  }
  return runs;
}

int SetupProgramTest::CountStarts(const std::string& exe) const {
  int count = 0;
  for (const ScopedToolLog::Start& start : m_log.Starts()) count += start.exe == exe ? 1 : 0;
  return count;
}

}  // namespace orvotest
