#include "support/SuiteState.h"

#include <shlobj.h>

#include <utility>
#include <vector>

#include "engine/SuiteKeys.h"
#include "support/DriverPackage.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"
#include "system/ProcessList.h"
#include "system/UniqueHandle.h"

namespace orvotest {
namespace {

constexpr char kUninstallBase[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kCurrentEntry[] = "{CD36E28B-6023-469A-91E7-049A2874EC13}";
constexpr char kLegacyEntry[] = "{D46DA5F0-25AD-4B77-98DA-6DD6AF39FBD9}";
constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = {};
  ::SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
  std::string folder = path;
  // The backslash is added only to a folder that was found; a failed lookup stays an empty string.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string ToLower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : text) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Full image paths of the prefix's processes, by identifier (this process left out).
std::vector<std::pair<DWORD, std::string>> ProcessImages() {
  std::vector<std::pair<DWORD, std::string>> images;
  std::vector<DWORD> ids;
  if (!rook::ListProcessIds(ids)) return images;
  for (const DWORD pid : ids) {
    // Leaving out this process keeps EndProcessesBelow from terminating the test itself when it
    // runs below the given folder.
    if (pid == 0 || pid == ::GetCurrentProcessId()) continue;
    rook::ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // A process that ended since the listing, or that may not be opened, is passed over.
    if (!process) continue;
    char path[MAX_PATH] = {};
    // The call takes the buffer's capacity here and overwrites it with the path's length, so it is
    // set anew for each process.
    DWORD size = MAX_PATH;
    if (::QueryFullProcessImageNameA(process.Get(), 0, path, &size)) images.emplace_back(pid, path);
  }
  return images;
}

// This is a plain text prefix, so folder should end with a backslash: "C:\App" would also match
// "C:\Apple\x.exe".
std::vector<DWORD> ProcessesBelow(const std::string& folder) {
  const std::string prefix = ToLower(folder);
  std::vector<DWORD> found;
  for (const auto& image : ProcessImages()) {
    if (ToLower(image.second).compare(0, prefix.size(), prefix) == 0) found.push_back(image.first);
  }
  return found;
}

}  // namespace

std::string SuiteDataFolder() { return SpecialFolder(CSIDL_COMMON_APPDATA) + suite::kDataSubFolder; }

std::string SuiteShortcutFolder() { return SpecialFolder(CSIDL_COMMON_PROGRAMS) + "VINTRAL\\Orvo Suite 3\\"; }

std::string DefaultInstallFolder() { return SpecialFolder(CSIDL_PROGRAM_FILES) + "VINTRAL\\Orvo Suite III\\"; }

void RemoveSuiteTraces(const std::string& installFolder) {
  RegDeleteTree(kSuiteKeyPath);
  RegDeleteTree(std::string(kUninstallBase) + kCurrentEntry);
  RegDeleteTree(std::string(kUninstallBase) + kLegacyEntry);
  RegDeleteTree(std::string(kUninstallBase) + kCurrentEntry + ".new");
  // The journal of an unfinished run.
  HKEY vendor = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL", 0, KEY_SET_VALUE, &vendor) == ERROR_SUCCESS) {
    rook::ScopedRegKey owned(vendor);
    for (const char* value : {"Orvo Suite III run", "Orvo Suite III swap", "Orvo Suite III entry"}) {
      ::RegDeleteValueA(vendor, value);
    }
  }
  RemoveTree(SpecialFolder(CSIDL_COMMON_PROGRAMS) + "VINTRAL");
  RemoveTree(SpecialFolder(CSIDL_COMMON_APPDATA) + "VINTRAL");
  RemoveTree(SpecialFolder(CSIDL_PROGRAM_FILES) + "VINTRAL");
  if (!installFolder.empty()) RemoveTree(installFolder);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    rook::ScopedRegKey owned(key);
    ::RegDeleteValueA(key, "PendingFileRenameOperations");
  }
  RemoveHelperServiceRegistration();
}

bool SimulateRestart() {
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  // Wine's services stop and start again: on a loaded machine that took more than 30 s once.
  return RunAndWait(std::string(system) + "\\wineboot.exe", "-r", 120000) != -1;
}

bool IsProcessRunning(const wchar_t* exeName) {
  const std::string name = ToLower(Narrow(exeName));
  for (const auto& image : ProcessImages()) {
    const std::string path = ToLower(image.second);
    // Only the complete file name counts, so "setup.exe" does not match "mysetup.exe". Without a
    // backslash npos + 1 is 0 and the whole text is compared.
    if (path.substr(path.find_last_of('\\') + 1) == name) return true;
  }
  return false;
}

bool WaitForNoProcess(const wchar_t* exeName, DWORD timeoutMs) {
  return WaitUntil([exeName] { return !IsProcessRunning(exeName); }, timeoutMs);
}

bool EndProcessesBelow(const std::string& folder, DWORD waitMs) {
  // Processes get up to waitMs to end by themselves. The result is not needed, as the next line
  // lists anew those still there.
  WaitUntil([&] { return ProcessesBelow(folder).empty(); }, waitMs);
  bool clean = true;
  for (DWORD pid : ProcessesBelow(folder)) {
    rook::ScopedHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process) continue;
    // False tells the caller that at least one process was still there and had to be terminated.
    clean = false;
    ::TerminateProcess(process.Get(), 1);
    ::WaitForSingleObject(process.Get(), 5000);
  }
  return clean;
}

}  // namespace orvotest
