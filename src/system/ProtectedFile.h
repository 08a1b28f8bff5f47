#pragma once
// Files the elevated program writes where a command line names them (the run log, the saved selection):
// the folders it makes for them get rules only administrators may change, and the file is opened without
// following a link at its name, only as a plain file of one name, so nobody can steer the write elsewhere.

#include <windows.h>

#include <string>
#include <vector>

#include "system/UniqueHandle.h"

namespace rook {

// The rules of a folder only administrators may change: Administrators and SYSTEM full control, Users
// read & execute, all inherited by files and sub-folders. False when the system cannot build them.
[[nodiscard]] bool BuildProtectedAcl(std::vector<BYTE>& buffer);

// A file on a disk, no folder, no link and no second name.
[[nodiscard]] bool IsPlainFile(HANDLE file);

// Makes every missing folder on the way to the file at path (a full path) with the protected rules, owned
// by Administrators where the token allows it; folders that exist are kept as they are. False when one
// could not be made.
[[nodiscard]] bool MakeProtectedFolders(const std::wstring& path);

// Opens the file at path (a full path) for writing, emptied, its missing folders made first as above. A
// missing file is made new with the protected rules; an existing one is taken only when it is a plain file
// of one name (a link at the name is met as the link and refused, never followed, and nothing of what it
// names is changed). Others may read it meanwhile. Invalid, with the system's error, when it cannot be had;
// ERROR_NOT_SUPPORTED for a link, a folder or a file with a second name.
[[nodiscard]] ScopedHandle CreatePlainFile(const std::wstring& path);

}  // namespace rook
