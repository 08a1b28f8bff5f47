#pragma once
// Whole folders copied and deleted, silently.

#include <windows.h>

#include <functional>
#include <string>

// Copies everything in source (files and sub-folders) into target, silently. target must be absolute.
[[nodiscard]] bool CopyFolderContents(const std::string& source, const std::string& target);
// The same from a source folder named in full (outside the ANSI code page too).
[[nodiscard]] bool CopyFolderContents(const std::wstring& source, const std::string& target);

// Whether folder is one of base's to delete: base is an absolute path (empty when its lookup failed),
// folder an existing folder strictly below it, and no level from base down to folder is a link.
[[nodiscard]] bool IsFolderBelow(const std::string& base, const std::string& folder);

// Deletes a folder with its contents, permanently and silently, when IsFolderBelow(base, folder). A link
// inside is removed itself, never entered. True when the folder has gone.
[[nodiscard]] bool DeleteFolder(const std::string& base, const std::string& folder);

// Calls visit with a handle to folder itself (no link) and then to every entry below it, each opened
// relative to its folder's handle without following a link: a link is visited, never entered. The handles
// allow READ_CONTROL and FILE_READ_ATTRIBUTES. False as soon as visit is, when an entry cannot be opened, a
// folder cannot be listed to its end, or a folder lies more than 64 levels below folder.
[[nodiscard]] bool VisitTree(const std::string& folder, const std::function<bool(HANDLE entry)>& visit);

// Calls visit with the full path of every file below folder (a full path ending in a backslash). Each level
// is listed through a handle that shares everything, so a folder a HeldFolder holds is listed too; a link is
// neither entered nor visited. False when a level cannot be listed to its end or lies more than 64 levels
// below folder, or as soon as visit is.
[[nodiscard]] bool VisitFiles(const std::wstring& folder, const std::function<bool(const std::wstring& path)>& visit);

// What a copy through handles does with a file it has just written.
enum class CopiedFileStep { kKeep, kDrop, kStop };

// The rules of one CopyByHandles.
struct HandleCopyRules {
  // Told of every file copied: its path below the source folder ("Apps\\X\\Setup.exe") and the copy, open for
  // reading at its start. kDrop deletes the copy and goes on; kStop deletes it and fails the copy. None: kKeep.
  std::function<CopiedFileStep(const std::wstring& relativePath, HANDLE copy)> check;
  // Told of every entry left out: a link (a reparse point, to a folder or a file) or a file with a second name.
  std::function<void(const std::wstring& relativePath, const wchar_t* what)> leftOut;
  // With an empty relative: only the files source holds itself, none of its folders.
  bool topFilesOnly = false;
  // With an empty relative: the entries of source itself to pass over (copied before), by name.
  std::function<bool(const std::wstring& name, bool folder)> skipTop;
};

// Opens folder (a full path) for CopyByHandles: the folder itself, not what a link there leads to; invalid
// when it is no plain folder. The caller owns the handle.
[[nodiscard]] HANDLE OpenFolderToCopy(const std::wstring& folder);

// Copies the entry relative below the folder held by source (a file or a folder, its levels apart by
// backslashes; empty: everything source holds) to the same place below target (a full path ending in a
// backslash: a folder only we write to), making the folders on the way. Every entry is opened below its
// folder's handle and never through a link: links and files with a second name are left out (and told),
// and nobody can write a file while it is read. A file already at its place in target is kept as it is.
// False when an entry cannot be opened or read to its end, a folder cannot be listed to its end or lies more
// than 64 levels below source, a copy cannot be written, or the check stops; what was copied stays.
[[nodiscard]] bool CopyByHandles(HANDLE source, const std::wstring& relative, const std::wstring& target,
                                 const HandleCopyRules& rules);

// A folder held open without delete sharing: nobody else can rename, move or delete it (or swap it for a
// link) while the holder works below it. It is renamed through its own handle.
class HeldFolder {
public:
  // Opens path (no trailing backslash) without following a link; not Held when it is no plain folder.
  explicit HeldFolder(const std::string& path);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
  // Renames the held folder to newPath (absolute, no trailing backslash); false when the name is taken or
  // the folder cannot be renamed. It stays held either way.
  [[nodiscard]] bool RenameTo(const std::string& newPath);
  // Lets it go: our own deletion and renames by path need the folder unheld.
  void Release();

private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};
