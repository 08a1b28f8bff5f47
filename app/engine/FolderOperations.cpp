#include "engine/FolderOperations.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>
#include <shlwapi.h>

#include <vector>

#include "system/FileExists.h"

namespace {

// The full form of a path; empty when it does not fit limit characters (terminator included).
std::string FullPath(const std::string& path, DWORD limit) {
  std::vector<char> buffer(limit);
  const DWORD length = ::GetFullPathNameA(path.c_str(), limit, buffer.data(), nullptr);
  if (length == 0 || length >= limit) return {};
  return std::string(buffer.data(), length);
}

// The shell's file operations take lists ended by a second zero.
std::string ShellList(const std::string& path) { return path + '\0'; }

}  // namespace

bool CopyFolderContents(const std::string& source, const std::string& target) {
  if (!rook::FolderExists(target)) ::CreateDirectoryA(target.c_str(), nullptr);
  std::string pattern = FullPath(source, MAX_PATH);
  if (pattern.empty()) return false;
  if (pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  if (pattern.size() >= MAX_PATH) return false;
  const std::string to = FullPath(target, MAX_PATH - 1);
  if (to.empty()) return false;

  const std::string from = ShellList(pattern);
  const std::string toList = ShellList(to);
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = toList.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_SILENT;
  return ::SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

bool DeleteFolder(const std::string& folder) {
  if (folder.empty() || !rook::FolderExists(folder)) return false;
  // Resolved before the trailing backslash goes: "C:\" cut to "C:" would name the current folder of
  // drive C, and a drive root is never a folder of ours to delete.
  std::string full = FullPath(folder, MAX_PATH);
  if (full.empty() || ::PathIsRootA(full.c_str())) return false;
  while (!full.empty() && full.back() == '\\') full.pop_back();
  if (full.empty() || ::PathIsRootA((full + '\\').c_str())) return false;

  const std::string from = ShellList(full);
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;  // never FOF_ALLOWUNDO: deletion is final
  return ::SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}
