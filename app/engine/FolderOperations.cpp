#include "engine/FolderOperations.h"

#include <windows.h>
// windows.h first
#include <shellapi.h>
#include <winternl.h>

#include <cctype>
#include <cstdint>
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
HANDLE OpenEntry(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG options,
                 ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) {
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
  if (::NtOpenFile(&handle, access | SYNCHRONIZE, &attributes, &status, share,
                   options | kOpenSynchronous | kOpenForBackup | kOpenReparsePoint) < 0) {
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// The names in the folder held by handle ("." and ".." left out). False when the listing ended before its
// end (a folder whose rules refuse the listing, a failing disk): a folder that cannot be seen whole is
// never taken for one that holds nothing more.
// An entry as its folder's listing tells it. The listing's attributes name a link even where opening the
// entry itself does not show one (Wine follows a link to a folder of the host's whatever it is asked).
struct ListedEntry {
  std::wstring name;
  DWORD attributes = 0;
};

bool ListEntries(HANDLE folder, std::vector<ListedEntry>& entries) {
  entries.clear();
  std::vector<BYTE> buffer(size_t{64} * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      return ::GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries.push_back({std::move(name), entry->FileAttributes});
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

bool ListEntries(HANDLE folder, std::vector<std::wstring>& names) {
  std::vector<ListedEntry> entries;
  const bool whole = ListEntries(folder, entries);
  names.clear();
  for (ListedEntry& entry : entries) names.push_back(std::move(entry.name));
  return whole;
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

constexpr ULONG kOpenNonDirectory = 0x00000040;  // FILE_NON_DIRECTORY_FILE
constexpr ULONG kOpenSequential = 0x00000004;    // FILE_SEQUENTIAL_ONLY
constexpr DWORD kCopyChunk = 1024 * 1024;

// Writes the open file (read from its start) to a new file at to and hands the copy to the check. True when
// the copy is kept or dropped as the check says; a file already at to was copied before and is kept.
bool CopyOpenFile(HANDLE in, const BY_HANDLE_FILE_INFORMATION& info, const std::wstring& relative,
                  const std::wstring& to, const HandleCopyRules& rules, std::vector<BYTE>& buffer) {
  rook::ScopedHandle out(::CreateFileW(to.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!out) return ::GetLastError() == ERROR_FILE_EXISTS;
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  uint64_t copied = 0;
  bool whole = true;
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      whole = false;
      break;
    }
    if (read == 0) break;
    DWORD written = 0;
    if (!::WriteFile(out.Get(), buffer.data(), read, &written, nullptr) || written != read) {
      whole = false;
      break;
    }
    copied += read;
  }
  // Nobody may write the source while it is read: a size other than the one it had when opened is a fault.
  if (!whole || copied != size) {
    const DWORD error = whole ? ERROR_READ_FAULT : ::GetLastError();
    (void)DeleteOpenEntry(out.Get());
    ::SetLastError(error);
    return false;
  }
  ::SetFileTime(out.Get(), nullptr, nullptr, &info.ftLastWriteTime);
  LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(out.Get(), start, nullptr, FILE_BEGIN)) return false;
  const CopiedFileStep step = rules.check ? rules.check(relative, out.Get()) : CopiedFileStep::kKeep;
  ::SetLastError(ERROR_SUCCESS);
  if (step == CopiedFileStep::kKeep) return true;
  (void)DeleteOpenEntry(out.Get());
  return step == CopiedFileStep::kDrop;
}

// The listing's attributes of name in the folder held by folder; false when it is not listed.
bool ListedAttributes(HANDLE folder, const std::wstring& name, DWORD& attributes) {
  std::vector<ListedEntry> entries;
  if (!ListEntries(folder, entries)) return false;
  for (const ListedEntry& entry : entries) {
    if (::CompareStringOrdinal(entry.name.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) {
      attributes = entry.attributes;
      return true;
    }
  }
  return false;
}

bool MakeTargetFolder(const std::wstring& path) {
  if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

constexpr ACCESS_MASK kReadFileAccess = FILE_READ_DATA | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// Copies one entry of the folder held by parent, listed with attributes, to target + relative. A folder is
// walked without recursion, at most kDeepestLevel levels below depth.
bool CopyEntry(HANDLE parent, const std::wstring& name, DWORD listed, const std::wstring& relative,
               const std::wstring& target, const HandleCopyRules& rules, size_t depth) {
  const auto leaveOut = [&rules](const std::wstring& path, const wchar_t* what) {
    if (rules.leftOut) rules.leftOut(path, what);
    return true;
  };
  std::vector<BYTE> buffer(kCopyChunk);
  const auto copyFile = [&](HANDLE folder, const std::wstring& entry, const std::wstring& path) {
    // Read sharing only: nobody writes the file while it is copied.
    rook::ScopedHandle file(
        OpenEntry(folder, entry, kReadFileAccess, kOpenNonDirectory | kOpenSequential, FILE_SHARE_READ));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file || !::GetFileInformationByHandle(file.Get(), &info)) return false;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return leaveOut(path, L"a link");
    // A second name elsewhere may be a file its owner never meant to give away.
    if (info.nNumberOfLinks != 1) return leaveOut(path, L"a file with a second name");
    return CopyOpenFile(file.Get(), info, path, target + path, rules, buffer);
  };
  if (listed & FILE_ATTRIBUTE_REPARSE_POINT) return leaveOut(relative, L"a link");
  if (!(listed & FILE_ATTRIBUTE_DIRECTORY)) return copyFile(parent, name, relative);

  struct Level {
    rook::ScopedHandle folder;
    std::wstring path;  // below the source, ending in a backslash
    std::vector<ListedEntry> entries;
    size_t next = 0;
  };
  std::vector<Level> levels;
  const auto enter = [&](HANDLE folder, const std::wstring& entry, const std::wstring& path) {
    rook::ScopedHandle opened(OpenEntry(folder, entry, kListAccess, kOpenDirectory));
    if (!opened) return false;
    if (!IsRealFolder(opened.Get())) return leaveOut(path, L"a link");
    if (depth + levels.size() > kDeepestLevel || !MakeTargetFolder(target + path)) return false;
    Level level;
    level.folder = std::move(opened);
    level.path = path + L"\\";
    if (!ListEntries(level.folder.Get(), level.entries)) return false;
    levels.push_back(std::move(level));
    return true;
  };
  if (!enter(parent, name, relative)) return false;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const ListedEntry& entry = level.entries[level.next++];
    const std::wstring path = level.path + entry.name;
    const HANDLE folder = level.folder.Get();
    bool copied = true;
    if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      copied = leaveOut(path, L"a link");
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      copied = enter(folder, entry.name, path);  // level is not used past this point
    } else {
      copied = copyFile(folder, entry.name, path);
    }
    if (!copied) return false;
  }
  return true;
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

HANDLE OpenFolderToCopy(const std::wstring& folder) {
  std::wstring self = folder;
  while (!self.empty() && self.back() == L'\\') self.pop_back();
  rook::ScopedHandle handle(
      ::CreateFileW(self.c_str(), kListAccess | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle || !IsRealFolder(handle.Get())) return INVALID_HANDLE_VALUE;
  return handle.Take();
}

bool CopyByHandles(HANDLE source, const std::wstring& relative, const std::wstring& target,
                   const HandleCopyRules& rules) {
  if (relative.empty()) {
    // Everything the source holds, entry by entry.
    std::vector<ListedEntry> entries;
    if (!ListEntries(source, entries)) return false;
    for (const ListedEntry& entry : entries) {
      const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if ((rules.topFilesOnly && folder) || (rules.skipTop && rules.skipTop(entry.name, folder))) continue;
      if (!CopyEntry(source, entry.name, entry.attributes, entry.name, target, rules, 1)) return false;
    }
    return true;
  }
  // Down to the entry's folder, level by level, each a folder of its own.
  rook::ScopedHandle owned;
  HANDLE folder = source;
  std::wstring path;
  size_t begin = 0;
  size_t depth = 1;
  for (size_t end = relative.find(L'\\'); end != std::wstring::npos; end = relative.find(L'\\', begin), ++depth) {
    const std::wstring name = relative.substr(begin, end - begin);
    DWORD attributes = 0;
    if (name.empty() || !ListedAttributes(folder, name, attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;
    }
    rook::ScopedHandle next(OpenEntry(folder, name, kListAccess, kOpenDirectory));
    if (!next || !IsRealFolder(next.Get())) return false;
    path += name;
    if (!MakeTargetFolder(target + path)) return false;
    path += L'\\';
    owned = std::move(next);
    folder = owned.Get();
    begin = end + 1;
  }
  const std::wstring name = relative.substr(begin);
  DWORD attributes = 0;
  if (name.empty() || depth > kDeepestLevel) return false;
  if (!ListedAttributes(folder, name, attributes)) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return CopyEntry(folder, name, attributes, path + name, target, rules, depth);
}
