#include "engine/RestartMarker.h"

#include <windows.h>

#include <cstdlib>

#include "engine/DataFolder.h"
#include "system/FileExists.h"
#include "system/LogSink.h"
#include "system/UniqueHandle.h"

namespace {

constexpr char kStampPrefix[] = "boot ";
// Two boots lie at least a run and a restart apart; the two readings of one boot differ by the rounding
// and by what the clock was slewed meanwhile, far less. A clock set by hand moves the reading as well: the
// marker is then taken for stale, which costs at most one run before the restart.
constexpr unsigned long long kBootTimeToleranceSeconds = 30;
constexpr size_t kMaxMarkerBytes = 64;

std::string ReadSmallFile(const std::string& path) {
  rook::ScopedHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  char buffer[kMaxMarkerBytes] = {};
  DWORD read = 0;
  if (!::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr)) return {};
  return std::string(buffer, read);
}

bool SetShutdownPrivilege(HANDLE token, bool enable) {
  TOKEN_PRIVILEGES privileges = {};
  if (!::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) return false;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) return false;
  // AdjustTokenPrivileges succeeds for a privilege the account does not hold; only the last error says so.
  return ::GetLastError() == ERROR_SUCCESS;
}

bool IsNtFamily() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return ::GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

std::string GetRestartMarkerPath() {
  // Without a data folder "lock" alone would name a file in the current folder. Named, not made: whether a
  // restart is pending is asked after a full uninstall too, once the folder has gone.
  const std::string folder = CommonDataFolderName();
  return folder.empty() ? std::string() : folder + "lock";
}

unsigned long long CurrentBootTime() {
  FILETIME now = {};
  ::GetSystemTimeAsFileTime(&now);
  const unsigned long long sinceBootMs = ::GetTickCount64();
  const unsigned long long nowSeconds =
      ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000ULL;
  return nowSeconds - sinceBootMs / 1000;
}

std::string MarkerStamp(unsigned long long bootTime) { return kStampPrefix + std::to_string(bootTime) + "\r\n"; }

bool ReadMarkerStamp(const std::string& content, unsigned long long& bootTime) {
  const size_t prefix = sizeof kStampPrefix - 1;
  if (content.compare(0, prefix, kStampPrefix) != 0) return false;
  const std::string digits = content.substr(prefix, content.find_first_of("\r\n", prefix) - prefix);
  // Nineteen digits never overflow 64 bits; seconds since 1601 have twelve.
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return false;
  bootTime = value;
  return true;
}

bool IsMarkerOfThisBoot(const std::string& content, unsigned long long writtenSeconds) {
  const unsigned long long boot = CurrentBootTime();
  unsigned long long stamped = 0;
  if (ReadMarkerStamp(content, stamped)) {
    return (stamped > boot ? stamped - boot : boot - stamped) <= kBootTimeToleranceSeconds;
  }
  return writtenSeconds + kBootTimeToleranceSeconds >= boot;
}

bool IsRestartPending() {
  const std::string path = GetRestartMarkerPath();
  if (path.empty() || !rook::FileExists(path)) return false;
  unsigned long long stamped = 0;
  if (!ReadMarkerStamp(ReadSmallFile(path), stamped)) return true;
  const unsigned long long boot = CurrentBootTime();
  const unsigned long long apart = stamped > boot ? stamped - boot : boot - stamped;
  if (apart <= kBootTimeToleranceSeconds) return true;
  // Its deletion at the restart was lost (power cut before the registry reached the disk, a clean-up tool).
  const bool deleted = ::DeleteFileA(path.c_str()) != FALSE;
  rook::Log("Restart marker " + path + " is stale: made in a boot that started at " + std::to_string(stamped) +
            " s, this boot started at " + std::to_string(boot) + " s (seconds since 1601, UTC); " +
            (deleted ? "deleted" : "could not be deleted (" + std::to_string(::GetLastError()) + ")"));
  return !deleted;
}

bool CreateRestartMarker() {
  // The folder made ready first: the marker is the one file here that makes what it names.
  if (GetCommonDataFolderPath().empty()) return false;
  const std::string path = GetRestartMarkerPath();
  if (path.empty()) return false;
  if (rook::FileExists(path)) return true;
  {
    rook::ScopedHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // Stamped so that a marker whose deletion is lost is known for stale after the restart.
    const std::string stamp = MarkerStamp(CurrentBootTime());
    DWORD written = 0;
    if (!::WriteFile(file.Get(), stamp.data(), static_cast<DWORD>(stamp.size()), &written, nullptr) ||
        written != stamp.size()) {
      file.Reset();
      ::DeleteFileA(path.c_str());
      return false;
    }
  }
  // The system deletes by path at the restart, as SYSTEM: a level someone else can rename or fill by then
  // (a link put in the folder's place) would have it delete whatever that leads to.
  if (!IsAdministratorsOnlyPath(path.substr(0, path.size() - 5))) {
    rook::Log(
        "Restart marker's deletion not scheduled, its folder is not only administrators' to change; its "
        "stamp tells after the restart that it is stale: " +
        path);
    return true;
  }
  if (::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
  // A marker nobody will delete would lock the setup program out for good, restarts notwithstanding.
  ::DeleteFileA(path.c_str());
  return false;
}

bool RestartWindows() {
  const bool nt = IsNtFamily();
  rook::ScopedHandle token;
  bool enabled = true;
  if (nt) {
    enabled =
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive()) != FALSE;
    if (enabled) enabled = SetShutdownPrivilege(token.Get(), true);
  }
  bool started = false;
  if (enabled) {
    started = ::InitiateSystemShutdownA(nullptr, nullptr, 0, FALSE, TRUE) != FALSE;
  }
  if (token) SetShutdownPrivilege(token.Get(), false);
  return started;
}
