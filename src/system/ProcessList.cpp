/*
 * Asks the system about running processes and prepares paths for comparison. Ids come from a
 * listing call; names and image paths come through a handle the caller already holds. An image
 * path and a folder are both brought to long form, so that a plain text prefix test can tell
 * whether a program lies below the folder. The functions share no state, and a failure comes back
 * as false or an empty string.
 */
#include "system/ProcessList.h"

#include <psapi.h>

#include "system/PathRoot.h"

namespace rook {

bool ListProcessIds(std::vector<DWORD>& ids) {
  std::vector<DWORD> buffer(1024);
  for (;;) {
    DWORD bytes = 0;
    const DWORD capacity = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    if (!::EnumProcesses(buffer.data(), capacity, &bytes)) return false;
    // A full buffer may have cut the list: only a shorter answer is known to be whole.
    if (bytes < capacity) {
      // The answer is in bytes: 1200 bytes are 300 ids, while exactly 4096 would fill the first
      // buffer and lead to another round with 2048 entries.
      buffer.resize(bytes / sizeof(DWORD));
      ids.swap(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring GetProcessBaseName(HANDLE process) {
  wchar_t name[MAX_PATH] = {};
  const DWORD length = ::GetModuleBaseNameW(process, nullptr, name, MAX_PATH);
  // A name that fills the buffer may be cut, so it is dropped just as the 0 of a failed call is.
  return std::wstring(name, length < MAX_PATH ? length : 0);
}

std::wstring GetProcessImagePath(HANDLE process) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD length = static_cast<DWORD>(path.size());
    if (::QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
      // The length leaves out the terminator; the extra element keeps it, since the code below
      // reads path as a zero-terminated string.
      path.resize(length + 1);
      break;
    }
    // Doubling from 260 ends at 33280, the first size past 0x8000, so the loop cannot run on for
    // ever.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 0x8000) return {};
    path.resize(path.size() * 2);
  }
  // A program started by its short name reports that name: the long form is the one to compare.
  const DWORD longLength = ::GetLongPathNameW(path.data(), nullptr, 0);
  if (longLength == 0) return path.data();
  std::vector<wchar_t> longPath(longLength);
  const DWORD got = ::GetLongPathNameW(path.data(), longPath.data(), longLength);
  // The first call counted the terminator and this one does not, so a result not below longLength
  // means the path changed in between; the reported form is returned then.
  return got == 0 || got >= longLength ? std::wstring(path.data()) : std::wstring(longPath.data(), got);
}

bool IsInOwnSession(DWORD pid) {
  DWORD own = 0;
  DWORD session = 0;
  return ::ProcessIdToSessionId(::GetCurrentProcessId(), &own) && ::ProcessIdToSessionId(pid, &session) &&
         own == session;
}

std::wstring LongFolderForm(const std::wstring& folder) {
  if (folder.empty() || !IsFullPath(folder)) return {};
  std::vector<wchar_t> full(MAX_PATH);
  DWORD length = ::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return {};
  std::wstring result(full.data(), length);
  std::vector<wchar_t> longForm(32768);
  const DWORD longLength = ::GetLongPathNameW(result.c_str(), longForm.data(), static_cast<DWORD>(longForm.size()));
  // When the long form cannot be had, as for a folder that does not exist, the full path is kept.
  if (longLength > 0 && longLength < longForm.size()) result.assign(longForm.data(), longLength);
  if (result.back() != L'\\') result += L'\\';
  return IsPathRoot(result) ? std::wstring() : result;
}

// The folder's closing backslash makes the prefix test exact: "C:\App\" matches "C:\App\a.exe" but
// not "C:\Apple\a.exe". An empty folder matches nothing.
bool IsPathBelow(const std::wstring& path, const std::wstring& folder) {
  return !folder.empty() && path.size() > folder.size() &&
         ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace rook
