#include "engine/RestartMarker.h"

#include <windows.h>

#include "engine/DataFolder.h"
#include "system/FileExists.h"
#include "system/UniqueHandle.h"

namespace {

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
  // Without a data folder "lock" alone would name a file in the current folder.
  const std::string folder = GetCommonDataFolder();
  return folder.empty() ? std::string() : folder + "lock";
}

bool IsRestartPending() {
  const std::string path = GetRestartMarkerPath();
  return !path.empty() && rook::FileExists(path);
}

bool CreateRestartMarker() {
  const std::string path = GetRestartMarkerPath();
  if (path.empty()) return false;
  if (rook::FileExists(path)) return true;
  {
    rook::ScopedHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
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
