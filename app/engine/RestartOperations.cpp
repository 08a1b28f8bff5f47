#include "engine/RestartOperations.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "system/TextConv.h"
#include "system/WinRegistry.h"

namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The system's own form of a path in its list of operations for the next restart.
std::wstring NativePath(const std::string& path) { return L"\\??\\" + ToWideString(path); }

// The operations the system carries out at the next restart: pairs of strings, source then target (empty
// for a deletion). False when there are none or they cannot be read.
bool ReadRestartOperations(const rook::RegAccessor& session, std::vector<std::wstring>& entries) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (::RegQueryValueExW(session.Get(), kPendingRenames, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ || bytes == 0) {
    return false;
  }
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  if (::RegQueryValueExW(session.Get(), kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &bytes) != ERROR_SUCCESS) {
    return false;
  }
  for (size_t at = 0; at < bytes / sizeof(wchar_t);) {
    std::wstring entry(data.data() + at);
    at += entry.size() + 1;
    entries.push_back(std::move(entry));
  }
  // The list ends with an empty string, which the last deletion's empty target may run into.
  while (!entries.empty() && entries.back().empty()) entries.pop_back();
  if (entries.size() % 2 != 0) entries.emplace_back();
  return true;
}

bool IsRenameOf(const std::vector<std::wstring>& entries, size_t pair, const std::wstring& source) {
  return !entries[pair + 1].empty() && ::lstrcmpiW(entries[pair].c_str(), source.c_str()) == 0;
}

}  // namespace

bool RenameAtRestart(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool IsRenamedAtRestart(const std::string& from) {
  rook::RegAccessor session;
  std::vector<std::wstring> entries;
  if (!session.OpenForRead(HKEY_LOCAL_MACHINE, kSessionManager) || !ReadRestartOperations(session, entries)) {
    return false;
  }
  for (size_t pair = 0; pair < entries.size(); pair += 2) {
    if (IsRenameOf(entries, pair, NativePath(from))) return true;
  }
  return false;
}

void CancelRenameAtRestart(const std::string& from) {
  rook::RegAccessor session;
  std::vector<std::wstring> entries;
  if (!session.Open(HKEY_LOCAL_MACHINE, kSessionManager, false, false) || !ReadRestartOperations(session, entries)) {
    return;
  }
  const std::wstring source = NativePath(from);
  std::wstring kept;
  bool dropped = false;
  for (size_t pair = 0; pair < entries.size(); pair += 2) {
    if (IsRenameOf(entries, pair, source)) {
      dropped = true;
      continue;
    }
    kept += entries[pair] + L'\0' + entries[pair + 1] + L'\0';
  }
  if (!dropped) return;
  if (kept.empty()) {
    ::RegDeleteValueW(session.Get(), kPendingRenames);
  } else {
    kept += L'\0';
    ::RegSetValueExW(session.Get(), kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
  }
  session.Flush();
}
