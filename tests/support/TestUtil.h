#pragma once
// Small helpers every test uses: its own temporary folder, the folder of the build products, files and
// processes.

#include <windows.h>

#include <string>
#include <vector>

#include "system/UniqueHandle.h"

namespace orvotest {

// Folder of the running test program, ending in a backslash: every build product (Setup.exe,
// SetupQuick.exe, the substitutes) lies there.
std::string BinDir();
std::wstring BinDirW();

// A fresh folder under the prefix's temp folder, removed with everything in it at the end of its scope.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Ending in a backslash.
  const std::string& Path() const { return m_path; }
  std::wstring PathW() const;

private:
  std::string m_path;
};

bool WriteTextFile(const std::string& path, const std::string& bytes);
// Writes UTF-16LE with a byte-order mark (as the language files are stored).
bool WriteUtf16File(const std::string& path, const std::wstring& text);
// The file's bytes; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool CopyFileTo(const std::string& from, const std::string& to);
void MakeFolders(const std::string& path);  // every missing level
bool RemoveTree(const std::string& path);

// Lines of a file split on '\n' (a trailing '\r' removed); empty when missing.
std::vector<std::string> ReadLines(const std::string& path);

// Starts a program with its folder as the working folder; its process handle, or none when it could not
// start.
rook::ScopedHandle StartProgram(const std::string& exe, const std::string& args);
// Starts a program (its folder as the working folder) and waits up to timeoutMs; returns its exit code,
// or -1 when it could not start or did not end in time (then it is terminated).
int RunAndWait(const std::string& exe, const std::string& args, DWORD timeoutMs = 60000);

// Registry helpers on HKEY_LOCAL_MACHINE in the process's default view, or in the view of a 32-bit or
// a 64-bit reader on a 64-bit Windows (as deployment tools of either kind read what the program wrote).
enum class RegView { kDefault, k32Bit, k64Bit };
bool RegKeyExists(const std::string& path, RegView view = RegView::kDefault);
// Empty when missing.
std::string RegReadString(const std::string& path, const std::string& value, RegView view = RegView::kDefault);
bool RegReadDword(const std::string& path, const std::string& value, DWORD& out);
void RegDeleteTree(const std::string& path);

std::string Narrow(const std::wstring& w);  // through the ANSI code page
std::wstring Widen(const std::string& s);

// The Windows name of a Unix path (Wine maps the Unix root to drive Z:).
std::wstring DosName(const std::string& unixPath);
// A new folder /tmp/<prefix>-<process id>-<n> for files shared with Unix tools, taken by making it: Wine
// numbers the processes of each prefix alike, so another test program may have the same process id and
// the first free number wins. Its Unix path, or empty when none could be made.
std::string ClaimUnixScratchFolder(const std::string& prefix);

// What a shortcut (.lnk) holds; ReadShortcut reads it through the system's shell link object (COM must be
// initialised on the calling thread). False when the file is not a shortcut it can load.
struct ShortcutInfo {
  std::string path, arguments, description, icon;
  int iconIndex = -1;
};
bool ReadShortcut(const std::string& file, ShortcutInfo& out);

// Gives everyone every right on the folder, as a user could have left it (Wine keeps that rule in the Unix
// mode bits); with protect, the folder inherits nothing from its parent. False when the system refused.
bool GrantEveryoneEverything(const std::string& folder, bool protect = true);
// Whether the folder's rules let everyone add files to it.
bool EveryoneMayAddEntries(const std::string& folder);

}  // namespace orvotest
