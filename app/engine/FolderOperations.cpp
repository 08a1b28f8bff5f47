#include "engine/FolderOperations.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>
#include <shlwapi.h>

#include <cctype>
#include <vector>

#include "system/FileExists.h"
#include "system/UniqueHandle.h"

namespace {

// The full form of a path; empty when it does not fit limit characters (terminator included).
std::string FullPath(const std::string& path, DWORD limit) {
  std::vector<char> buffer(limit);
  const DWORD length = ::GetFullPathNameA(path.c_str(), limit, buffer.data(), nullptr);
  if (length == 0 || length >= limit) return {};
  return std::string(buffer.data(), length);
}

// "C:\..." or "\\server\...": nothing about it depends on the current folder.
bool IsAbsolute(const std::string& path) {
  if (path.size() < 3) return false;
  if (path[0] == '\\' && path[1] == '\\') return true;
  return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

// The full form ending in one backslash; empty when the path is not absolute or too long.
std::string FolderForm(const std::string& path) {
  if (!IsAbsolute(path)) return {};
  std::string full = FullPath(path, MAX_PATH);
  while (!full.empty() && full.back() == '\\') full.pop_back();
  if (full.empty()) return {};
  return full + '\\';
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() &&
         ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(folder.size()),
                          folder.c_str(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

bool IsLinkOrMissing(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Deletes what folder (ending in a backslash) holds and then folder itself; links are removed as links.
bool DeleteTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  {
    const rook::ScopedFindHandle find(::FindFirstFileA((folder + "*").c_str(), &data));
    if (find) {
      do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + name;
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          (void)DeleteTree(path + "\\");
          continue;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
          ::SetFileAttributesA(path.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        // A folder link goes with RemoveDirectory, which removes the link and never what it leads to.
        if (isFolder) {
          ::RemoveDirectoryA(path.c_str());
        } else {
          ::DeleteFileA(path.c_str());
        }
      } while (::FindNextFileA(find.Get(), &data));
    }
  }
  std::string self = folder;
  self.pop_back();
  ::SetFileAttributesA(self.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ::RemoveDirectoryA(self.c_str()) != FALSE;
}

// The shell's file operations take lists ended by a second zero.
std::string ShellList(const std::string& path) { return path + '\0'; }

}  // namespace

bool CopyFolderContents(const std::string& source, const std::string& target) {
  // A relative target would land wherever the current folder happens to be.
  if (!IsAbsolute(target)) return false;
  // The shell reports success for a pattern that matches nothing: a missing package is no copy.
  if (!rook::FolderExists(source)) return false;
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

bool IsFolderBelow(const std::string& base, const std::string& folder) {
  // Both taken as given, not resolved against the current folder: an empty base (a failed special-folder
  // lookup) or a relative path would otherwise name the current folder or a drive root.
  const std::string top = FolderForm(base);
  const std::string full = FolderForm(folder);
  if (top.empty() || full.empty() || !StartsWithFolder(full, top)) return false;
  if (!rook::FolderExists(full)) return false;
  // Every level below the base, the folder included, must be a folder of its own, not a link to one.
  for (size_t end = full.find('\\', top.size()); end != std::string::npos; end = full.find('\\', end + 1)) {
    if (IsLinkOrMissing(full.substr(0, end))) return false;
  }
  return true;
}

bool DeleteFolder(const std::string& base, const std::string& folder) {
  if (!IsFolderBelow(base, folder)) return false;
  return DeleteTree(FolderForm(folder));
}
bool CopyFolderContents(const std::wstring& source, const std::string& target) {
  if (!IsAbsolute(target) || !rook::FolderExists(source)) return false;
  if (!rook::FolderExists(target)) ::CreateDirectoryA(target.c_str(), nullptr);
  std::vector<wchar_t> buffer(32768);
  const DWORD length = ::GetFullPathNameW(source.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length == 0 || length >= buffer.size()) return false;
  std::wstring pattern(buffer.data(), length);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  if (pattern.size() >= MAX_PATH) return false;
  const std::string to = FullPath(target, MAX_PATH - 1);
  if (to.empty()) return false;
  std::vector<wchar_t> toWide(MAX_PATH + 1);
  if (::MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, toWide.data(), MAX_PATH) == 0) return false;

  // The shell's file operations take lists ended by a second zero.
  const std::wstring from = pattern + L'\0';
  const std::wstring toList = std::wstring(toWide.data()) + L'\0';
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = toList.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_SILENT;
  return ::SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

