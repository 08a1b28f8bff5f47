#include "engine/FolderOperations.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>
#include <winternl.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "system/FileExists.h"
#include "system/PathRoot.h"
#include "system/ShellLibrary.h"
#include "system/UniqueHandle.h"

namespace {

// The full form of a path; empty when it does not fit limit characters (terminator included).
std::string FullPath(const std::string& path, DWORD limit) {
  std::vector<char> buffer(limit);
  const DWORD length = ::GetFullPathNameA(path.c_str(), limit, buffer.data(), nullptr);
  if (length == 0 || length >= limit) return {};
  return std::string(buffer.data(), length);
}

// The full form ending in one backslash; empty when the path is not absolute or too long.
std::string FolderForm(const std::string& path) {
  if (!rook::IsFullPath(path)) return {};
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

// Options of the native open (ntifs.h), for the few the SDK headers lack.
constexpr ULONG kOpenDirectory = 0x00000001;       // FILE_DIRECTORY_FILE
constexpr ULONG kOpenSynchronous = 0x00000020;     // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kOpenForBackup = 0x00004000;       // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kOpenReparsePoint = 0x00200000;    // FILE_OPEN_REPARSE_POINT
constexpr ULONG kObjCaseInsensitive = 0x00000040;  // OBJ_CASE_INSENSITIVE

// Opens the entry name of the folder held by parent, itself: a link is opened as the link, and nothing
// between the folder and the entry is looked up again by path, so nobody can redirect it meanwhile.
HANDLE OpenEntry(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG options) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes = {};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = parent;
  attributes.ObjectName = &text;
  attributes.Attributes = kObjCaseInsensitive;
  IO_STATUS_BLOCK status = {};
  HANDLE handle = nullptr;
  if (::NtOpenFile(&handle, access | SYNCHRONIZE, &attributes, &status,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   options | kOpenSynchronous | kOpenForBackup | kOpenReparsePoint) < 0) {
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// The names in the folder held by handle ("." and ".." left out). False when the listing ended before its
// end (a folder whose rules refuse the listing, a failing disk): a folder that cannot be seen whole is
// never taken for one that holds nothing more.
bool ListEntries(HANDLE folder, std::vector<std::wstring>& names) {
  names.clear();
  std::vector<BYTE> buffer(size_t{64} * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      return ::GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(name);
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

// How deep a walk goes below its folder. The package's deepest folder lies a handful of levels down; a
// tree deeper than this is no folder of ours, and the walk holds one handle per level.
constexpr size_t kDeepestLevel = 64;

// Marks the open entry for deletion; a read-only one is made writable first. It goes when its last
// handle closes.
bool DeleteOpenEntry(HANDLE entry) {
  FILE_DISPOSITION_INFO dispose = {TRUE};
  if (::SetFileInformationByHandle(entry, FileDispositionInfo, &dispose, sizeof dispose)) return true;
  FILE_BASIC_INFO basic = {};
  if (!::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic) &&
         ::SetFileInformationByHandle(entry, FileDispositionInfo, &dispose, sizeof dispose);
}

bool IsRealFolder(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

constexpr ACCESS_MASK kEntryAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr ACCESS_MASK kFolderAccess = kEntryAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE;

// Deletes everything in the folder held by handle, each entry through a handle opened below it: a link
// (to a folder or a file) is removed as the link, never entered or followed. True when it is empty; past
// kDeepestLevel levels nothing more is deleted.
bool DeleteContents(HANDLE folder, size_t depth = 0) {
  std::vector<std::wstring> names;
  bool empty = ListEntries(folder, names);
  for (const std::wstring& name : names) {
    rook::ScopedHandle entry(OpenEntry(folder, name, kFolderAccess, 0));
    if (!entry) entry.Reset(OpenEntry(folder, name, kEntryAccess, 0));
    if (!entry) {
      empty = false;
      continue;
    }
    if (IsRealFolder(entry.Get()) && (depth >= kDeepestLevel || !DeleteContents(entry.Get(), depth + 1))) {
      empty = false;
      continue;
    }
    if (!DeleteOpenEntry(entry.Get())) empty = false;
  }
  return empty;
}

constexpr ACCESS_MASK kInspectAccess = READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | FILE_TRAVERSE;

// What a walk does after an entry.
enum class Step { kStop, kNext, kEnter };

// Walks the tree below the folder held by top, depth first and without recursion: visit is given each entry,
// opened below its folder's handle without following a link, and its path below top ("a\\b"). kEnter goes
// into a folder (a link is never entered). False when visit stops, an entry cannot be opened, a folder
// cannot be listed to its end, or a folder lies more than kDeepestLevel levels below top.
bool WalkBelow(HANDLE top, const std::function<Step(HANDLE entry, const std::wstring& path)>& visit) {
  struct Level {
    rook::ScopedHandle owned;  // empty for top, which the caller holds
    HANDLE folder = nullptr;
    std::wstring path;  // below top, ending in a backslash; empty for top
    std::vector<std::wstring> names;
    size_t next = 0;
  };
  std::vector<Level> levels(1);
  levels[0].folder = top;
  if (!ListEntries(top, levels[0].names)) return false;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      continue;
    }
    const std::wstring path = level.path + level.names[level.next];
    rook::ScopedHandle entry(OpenEntry(level.folder, level.names[level.next], kInspectAccess, 0));
    if (!entry) entry.Reset(OpenEntry(level.folder, level.names[level.next], READ_CONTROL | FILE_READ_ATTRIBUTES, 0));
    ++level.next;
    if (!entry) return false;
    const Step step = visit(entry.Get(), path);
    if (step == Step::kStop) return false;
    if (step == Step::kNext || !IsRealFolder(entry.Get())) continue;
    if (levels.size() > kDeepestLevel) return false;
    Level below;
    below.folder = entry.Get();
    below.owned = std::move(entry);
    below.path = path + L"\\";
    if (!ListEntries(below.folder, below.names)) return false;
    levels.push_back(std::move(below));  // level is not used past this point
  }
  return true;
}

// Deletes the folder (ending in a backslash) with what it holds; the folder itself must be no link.
bool DeleteTree(const std::string& folder) {
  std::string self = folder;
  self.pop_back();
  {
    rook::ScopedHandle handle(
        ::CreateFileA(self.c_str(), kFolderAccess | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle || !IsRealFolder(handle.Get())) return false;
    (void)DeleteContents(handle.Get());
    (void)DeleteOpenEntry(handle.Get());
  }
  return ::GetFileAttributesA(self.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The shell's file operations take lists ended by a second zero.
std::string ShellList(const std::string& path) { return path + '\0'; }

}  // namespace

bool CopyFolderContents(const std::wstring& source, const std::string& target) {
  if (!rook::IsFullPath(target) || !rook::FolderExists(source)) return false;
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
  const auto operate = rook::ShellExport<decltype(&::SHFileOperationW)>("SHFileOperationW");
  return operate != nullptr && operate(&op) == 0 && !op.fAnyOperationsAborted;
}

bool CopyFolderContents(const std::string& source, const std::string& target) {
  // A relative target would land wherever the current folder happens to be.
  if (!rook::IsFullPath(target)) return false;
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
  const auto operate = rook::ShellExport<decltype(&::SHFileOperationA)>("SHFileOperationA");
  return operate != nullptr && operate(&op) == 0 && !op.fAnyOperationsAborted;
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

bool VisitTree(const std::string& folder, const std::function<bool(HANDLE entry)>& visit) {
  std::string self = folder;
  while (!self.empty() && self.back() == '\\') self.pop_back();
  rook::ScopedHandle handle(
      ::CreateFileA(self.c_str(), kInspectAccess | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle || !IsRealFolder(handle.Get()) || !visit(handle.Get())) return false;
  return WalkBelow(handle.Get(),
                   [&visit](HANDLE entry, const std::wstring&) { return visit(entry) ? Step::kEnter : Step::kStop; });
}

bool VisitFiles(const std::wstring& folder, const std::function<bool(const std::wstring& path)>& visit) {
  std::wstring self = folder;
  while (!self.empty() && self.back() == L'\\') self.pop_back();
  const rook::ScopedHandle handle(
      ::CreateFileW(self.c_str(), kInspectAccess | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle || !IsRealFolder(handle.Get())) return false;
  const std::wstring top = self + L"\\";
  return WalkBelow(handle.Get(), [&](HANDLE entry, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(entry, &info)) return Step::kStop;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Step::kNext;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Step::kEnter;
    return visit(top + path) ? Step::kNext : Step::kStop;
  });
}

HeldFolder::HeldFolder(const std::string& path) {
  // Delete access for the rename; read and write sharing only, so no one else may rename or delete it.
  m_handle =
      ::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (m_handle != INVALID_HANDLE_VALUE && !IsRealFolder(m_handle)) Release();
}

HeldFolder::~HeldFolder() { Release(); }

void HeldFolder::Release() {
  if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
}

bool HeldFolder::RenameTo(const std::string& newPath) {
  if (!Held()) return false;
  const std::string full = FullPath(newPath, MAX_PATH);
  if (full.empty()) return false;
  const int chars = ::MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, nullptr, 0);
  if (chars <= 1) return false;
  std::wstring name(static_cast<size_t>(chars - 1), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, &name[0], chars);
  name = L"\\??\\" + name;  // the native form of a full path
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  IO_STATUS_BLOCK status = {};
  return ::NtSetInformationFile(m_handle, &status, info, static_cast<ULONG>(buffer.size()), FileRenameInformation) >= 0;
}
