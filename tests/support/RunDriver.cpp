/*
 * Drives a setup program that runs as a separate process, and cleans up around it. SetupRun starts
 * the program and a watcher thread that records and dismisses system message boxes, while the
 * test's thread finds the program's own windows by process id and class name and reads them
 * through window messages. SuiteRunTest removes registry keys and folders before and after a test.
 * Afterwards it first ends the processes below those folders, because the image file of a running
 * program cannot be deleted.
 */
#include "support/RunDriver.h"

#include <commctrl.h>
#include <psapi.h>
#include <shlobj.h>

#include "ControlIds.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"

namespace orvotest {
namespace {

constexpr char kSuiteKey[] = "SOFTWARE\\VINTRAL\\ORVO-SUITE_II";
constexpr char kUninstallBase[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kCurrentEntry[] = "{CD36E28B-6023-469A-91E7-049A2874EC13}";
constexpr char kLegacyEntry[] = "{D46DA5F0-25AD-4B77-98DA-6DD6AF39FBD9}";
constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = {};
  ::SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
  std::string folder = path;
  // Callers append a relative path directly, so a path that was found must end in a backslash.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string ToLower(std::string text) {
  // The cast to unsigned char is needed: tolower is undefined for the negative values that a plain
  // char can hold.
  for (char& c : text) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Full image paths of the prefix's processes, by identifier (this process left out).
std::vector<std::pair<DWORD, std::string>> ProcessImages() {
  std::vector<std::pair<DWORD, std::string>> images;
  DWORD ids[1024];
  DWORD bytes = 0;
  if (!::EnumProcesses(ids, sizeof ids, &bytes)) return images;
  for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
    // Identifier 0 is the idle process. Leaving out the test's own process keeps EndProcessesBelow
    // from terminating it.
    if (ids[i] == 0 || ids[i] == ::GetCurrentProcessId()) continue;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[i]);
    // A process that may not be opened, or that ended since the listing, is passed over.
    if (process == nullptr) continue;
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (::QueryFullProcessImageNameA(process, 0, path, &size)) images.emplace_back(ids[i], path);
    ::CloseHandle(process);
  }
  return images;
}

std::vector<DWORD> ProcessesBelow(const std::string& folder) {
  const std::string prefix = ToLower(folder);
  std::vector<DWORD> found;
  for (const auto& image : ProcessImages()) {
    // Compares without regard to case, as Windows paths do. The folder should end in a backslash,
    // or "C:\App" would also match "C:\Apps\x.exe"; it must not be empty, since an empty prefix
    // matches every process.
    if (ToLower(image.second).compare(0, prefix.size(), prefix) == 0) found.push_back(image.first);
  }
  return found;
}

std::wstring ClassName(HWND wnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(wnd, name, 64);
  return name;
}

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  HWND found;
};

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the result is the
// first match.
BOOL CALLBACK MatchVisible(HWND wnd, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  if (pid != search->pid || !::IsWindowVisible(wnd)) return TRUE;
  // A null class name accepts any visible window of the process.
  if (search->className != nullptr && ClassName(wnd) != search->className) return TRUE;
  search->found = wnd;
  return FALSE;
}

std::wstring TextOf(HWND wnd) {
  // The text is asked for by message because GetWindowText does not fetch the text of a control in
  // another process, whereas the system carries WM_GETTEXT across.
  const auto len = static_cast<int>(::SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0));
  if (len <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(len) + 1);
  const auto got =
      static_cast<int>(::SendMessageW(wnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  // The text may change between the two messages, so the length comes from the second answer and
  // not from the first.
  return std::wstring(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

// The message text of a system message box: its static control with the longest text (the icon's
// static has none).
BOOL CALLBACK LongestStatic(HWND wnd, LPARAM lParam) {
  auto* text = reinterpret_cast<std::wstring*>(lParam);
  if (_wcsicmp(ClassName(wnd).c_str(), L"Static") != 0) return TRUE;
  const std::wstring candidate = TextOf(wnd);
  // Only a strictly longer text replaces the candidate, so of two equally long ones the first
  // stays.
  if (candidate.size() > text->size()) *text = candidate;
  return TRUE;
}

}  // namespace

std::string SuiteDataFolder() { return SpecialFolder(CSIDL_COMMON_APPDATA) + "VINTRAL\\Orvo Suite III\\"; }

std::string SuiteShortcutFolder() { return SpecialFolder(CSIDL_COMMON_PROGRAMS) + "VINTRAL\\Orvo Suite 3\\"; }

std::string DefaultInstallFolder() { return SpecialFolder(CSIDL_PROGRAM_FILES) + "VINTRAL\\Orvo Suite III\\"; }

void RemoveSuiteTraces(const std::string& installFolder) {
  RegDeleteTree(kSuiteKey);
  RegDeleteTree(std::string(kUninstallBase) + kCurrentEntry);
  RegDeleteTree(std::string(kUninstallBase) + kLegacyEntry);
  RemoveTree(SpecialFolder(CSIDL_COMMON_PROGRAMS) + "VINTRAL");
  RemoveTree(SpecialFolder(CSIDL_COMMON_APPDATA) + "VINTRAL");
  RemoveTree(SpecialFolder(CSIDL_PROGRAM_FILES) + "VINTRAL");
  // The install folder may lie outside the folders removed above, so a caller that knows it passes
  // it in.
  if (!installFolder.empty()) RemoveTree(installFolder);
  HKEY key = nullptr;
  // Renames and deletions that a test scheduled for the next restart must not reach a later test.
  // The whole value goes, whoever made its entries.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    ::RegDeleteValueA(key, "PendingFileRenameOperations");
    ::RegCloseKey(key);
  }
  ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL\\KPRT");
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL\\KPRT");
  const char clsid[] = "CLSID\\{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
  ::RegDeleteTreeA(HKEY_CLASSES_ROOT, clsid);
  ::RegDeleteKeyA(HKEY_CLASSES_ROOT, clsid);
}

bool SimulateRestart() {
  // CreateProcess takes the command line as a writable buffer, so it is held in a string and not
  // passed as a literal.
  std::string cmd = "wineboot.exe -r";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA("C:\\windows\\system32\\wineboot.exe", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
    return false;
  }
  ::CloseHandle(pi.hThread);
  // The result is false when the program has not ended within 30 seconds; it is then left running.
  const bool ended = ::WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  ::CloseHandle(pi.hProcess);
  return ended;
}

// Lets the processes end by themselves for up to waitMs and then terminates the rest. The result
// is true when none had to be terminated.
bool EndProcessesBelow(const std::string& folder, DWORD waitMs) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  const DWORD start = ::GetTickCount();
  while (!ProcessesBelow(folder).empty() && ::GetTickCount() - start < waitMs) ::Sleep(50);
  bool clean = true;
  // The processes are listed anew, since some may have ended during the wait.
  for (DWORD pid : ProcessesBelow(folder)) {
    // SYNCHRONIZE is needed for the wait after the termination. TerminateProcess returns before
    // the process is gone, and its files could not be deleted until then.
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) continue;
    clean = false;
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, 5000);
    ::CloseHandle(process);
  }
  return clean;
}

std::vector<std::string> RegSubKeys(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites size with the length of the name it found, so the full buffer size is
    // set again for each key.
    DWORD size = sizeof name;
    // Running out of keys is reported as an error too, so any failure ends the loop and the names
    // found so far are returned.
    if (::RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  ::RegCloseKey(key);
  return names;
}

SetupRun::~SetupRun() {
  // The watcher uses m_process, so it must end before the members are destroyed. It is not
  // joinable when Start failed or was never called.
  m_stop = true;
  if (m_watcher.joinable()) m_watcher.join();
  // m_process ends the program if it still runs.
}

bool SetupRun::Start(const std::string& exe, const std::string& args) {
  if (!m_process.Start(exe, args)) return false;
  // Set before the thread starts, because Watch reads the process id without a lock.
  m_pid = ::GetProcessId(m_process.Handle());
  m_watcher = std::thread([this] { Watch(); });
  return true;
}

int SetupRun::WaitForExit(DWORD timeoutMs) { return m_process.WaitForExit(timeoutMs); }

void SetupRun::Watch() {
  while (!m_stop) {
    // "#32770" is the window class of system dialogs, message boxes among them.
    if (HWND box = FindVisibleWindowOf(m_pid, L"#32770")) {
      SeenBox seen{TextOf(box), L""};
      ::EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&seen.text));
      {
        // The lock is held for the insertion alone, so Boxes() does not have to wait while a box
        // closes.
        std::lock_guard<std::mutex> hold(m_lock);
        // Recorded before OK is posted, so whatever the program does after the answer, the box is
        // already in the list.
        m_boxes.push_back(seen);
      }
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      // The same box must not be recorded twice while it goes away.
      for (int i = 0; i < 250 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) ::Sleep(20);
      // Another box may follow at once, so the search starts over. The loop above waits at most
      // 250 times 20 ms, 5 seconds; a box still visible then is recorded and answered again.
      continue;
    }
    // The flag stays set once either window has been seen, and the search for them then stops.
    if (!m_showedWindow && (FindVisibleWindowOf(m_pid, L"TMainForm") || FindVisibleWindowOf(m_pid, L"TMsgDlg"))) {
      m_showedWindow = true;
    }
    // This wait is both the pause between two looks and the check that the program has ended.
    if (::WaitForSingleObject(m_process.Handle(), 10) == WAIT_OBJECT_0) break;
  }
}

std::vector<SeenBox> SetupRun::Boxes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_boxes;
}

// Looks through everything recorded so far, so a box that came and went before the call counts
// too.
bool SetupRun::WaitForBox(const std::wstring& title, DWORD timeoutMs) const {
  const DWORD start = ::GetTickCount();
  for (;;) {
    for (const SeenBox& box : Boxes()) {
      if (box.title == title) return true;
    }
    // Tested after the look, so even a time limit of 0 gives one look.
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(20);
  }
}

HWND SetupRun::WaitForMainWindow(DWORD timeoutMs) const {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND wnd = FindVisibleWindowOf(m_pid, L"TMainForm")) return wnd;
    if (::GetTickCount() - start >= timeoutMs) return nullptr;
    ::Sleep(20);
  }
}

HWND SetupRun::WaitForPopup(const std::wstring& message, DWORD timeoutMs) const {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND popup = FindVisibleWindowOf(m_pid, L"TMsgDlg")) {
      HWND text = nullptr;
      // A static member of a local struct supplies the plain function with the CALLBACK convention
      // that EnumChildWindows needs.
      struct Find {
        static BOOL CALLBACK ById(HWND wnd, LPARAM lParam) {
          if (::GetDlgCtrlID(wnd) != ctlid::kPopupMessage) return TRUE;
          *reinterpret_cast<HWND*>(lParam) = wnd;
          return FALSE;
        }
      };
      ::EnumChildWindows(popup, Find::ById, reinterpret_cast<LPARAM>(&text));
      // A popup with another message does not count; the search goes on until the wanted one shows
      // or the time is up.
      if (text != nullptr && TextOf(text) == message) return popup;
    }
    if (::GetTickCount() - start >= timeoutMs) return nullptr;
    ::Sleep(10);
  }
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

// Samples the form about every 5 ms until the popup appears. On a timeout the result is null, and
// seen still holds what was read.
HWND WatchRunUntilPopup(const SetupRun& run, HWND form, const std::wstring& message, ObservedRun& seen,
                        DWORD timeoutMs) {
  HWND status = FindChildById(form, ctlid::kStatus);
  HWND percent = FindChildById(form, ctlid::kPercent);
  HWND bar = FindChildById(form, ctlid::kProgress);
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < timeoutMs) {
    const std::wstring s = TextOf(status);
    const std::wstring p = TextOf(percent);
    // Only changes are kept: readings A, A, B, A are stored as A, B, A. The same goes for the
    // percent texts.
    if (seen.statuses.empty() || seen.statuses.back() != s) seen.statuses.push_back(s);
    if (seen.percents.empty() || seen.percents.back() != p) seen.percents.push_back(p);
    seen.positions.insert(ProgressPosition(bar));
    // The time limit of 0 makes this a single look, so sampling is not held up.
    if (HWND popup = run.WaitForPopup(message, 0)) return popup;
    ::Sleep(5);
  }
  return nullptr;
}

HWND FindVisibleWindowOf(DWORD pid, const wchar_t* className) {
  WindowSearch search{pid, className, nullptr};
  ::EnumWindows(MatchVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The list belongs to another process, and the system does not carry the structure behind
// LVM_SETITEMSTATE across. It is therefore written into that process's memory, and the message
// gets the address valid there.
bool SetRemoteChecked(HWND list, int item, bool checked) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(list, &pid);
  HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return false;
  void* remote = ::VirtualAllocEx(process, nullptr, sizeof(LVITEMW), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  bool ok = false;
  if (remote != nullptr) {
    LVITEMW lvi{};
    lvi.stateMask = LVIS_STATEIMAGEMASK;
    // A list view with check boxes shows state image 1 for unchecked and 2 for checked. The macro
    // shifts the index by 12 bits, giving 0x1000 or 0x2000.
    lvi.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    // LVITEMW contains pointers, so both processes must have the same bitness for the layout to
    // match. SendMessage returns only after the list has handled the message, so the memory can be
    // freed next.
    ok = ::WriteProcessMemory(process, remote, &lvi, sizeof lvi, nullptr) &&
         ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote)) != 0;
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  ::CloseHandle(process);
  return ok;
}

int ProgressPosition(HWND bar) { return static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0)); }

int ProgressMax(HWND bar) { return static_cast<int>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0)); }

// Cleans up beforehand as well, since a test run that was cut short never reached its TearDown.
void SuiteRunTest::SetUp() { RemoveSuiteTraces(); }

void SuiteRunTest::TearDown() {
  if (m_package) EndProcessesBelow(m_package->Root(), 3000);
  EndProcessesBelow(SuiteDataFolder(), 3000);
  EndProcessesBelow(SpecialFolder(CSIDL_PROGRAM_FILES) + "VINTRAL\\", 3000);
  // Must be read before RemoveSuiteTraces deletes the key that holds it.
  const std::string root = RegReadString(kSuiteKey, "RootPath");
  RemoveSuiteTraces(root);
  m_package.reset();
}

// Every application gets the same RunMs; only the one named keepAnswerFile also gets the
// KeepAnswerFile line.
SuitePackage& SuiteRunTest::MakePackage(int runMs, const std::string& keepAnswerFile) {
  m_package = std::make_unique<SuitePackage>();
  auto knobs = [&](const std::string& name) {
    std::string lines = "RunMs=" + std::to_string(runMs) + "\r\n";
    if (name == keepAnswerFile) lines += "KeepAnswerFile=1\r\n";
    return lines;
  };
  auto add = [&](const std::string& name, const std::string& version, const std::string& lines) {
    m_package->AddApp(FixtureApp(name, AppSetupIniText(name, version, lines, knobs(name))));
  };
  add("Keystone", "3.00.12", "Size=40MB\r\n");
  add("Alpha", "1.0", "DisplayName=Orvo Alpha\r\nSize=10MB\r\n");
  add("Beta", "2.0", "DisplayName=Orvo Beta\r\nSize=12.5MB\r\n");
  add("Gamma", "1.5", "DisplayName=Orvo Gamma\r\nSize=7MB\r\nDowngradeNotify=1\r\n");
  return *m_package;
}

// Turns the logged starts into short names in the order of the log: "Alpha" for a setup, "-Alpha"
// for an uninstall and "-Alpha+removeall" when that switch was given.
std::vector<std::string> SuiteRunTest::SetupsRun() const {
  std::vector<std::string> runs;
  for (const ScopedToolLog::Start& start : m_log.Starts()) {
    const std::string& cmd = start.commandLine;
    if (start.exe == "Setup.exe") {
      // "...\<application>\AppSetup\Setup.exe" -s -f2"..."
      const size_t end = cmd.find("\\AppSetup\\Setup.exe");
      if (end == std::string::npos) continue;
      // In "C:\pkg\Alpha\AppSetup\Setup.exe", end is the backslash after Alpha. Searching back
      // from the character before it finds the one in front, and the name lies between them.
      const size_t begin = cmd.rfind('\\', end - 1);
      runs.push_back(cmd.substr(begin + 1, end - begin - 1));
    } else if (start.exe == "Uninstall.exe") {
      // "...\<application>\Uninstall.exe" -s -u [-removeall ]-f1"..."
      const size_t end = cmd.find("\\Uninstall.exe");
      if (end == std::string::npos) continue;
      const size_t begin = cmd.rfind('\\', end - 1);
      std::string run = "-" + cmd.substr(begin + 1, end - begin - 1);
      if (cmd.find("-removeall") != std::string::npos) run += "+removeall";
      runs.push_back(run);
    }
  }
  return runs;
}

}  // namespace orvotest
