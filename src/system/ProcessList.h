#pragma once
// The processes of the session: their identifiers and the file names of their programs.

#include <windows.h>

#include <string>
#include <vector>

namespace rook {

// Every process identifier of the session; false (ids untouched) when the enumeration fails. The buffer
// grows until the whole list fits, so a busy machine cannot hide a process past the first 1024 entries.
[[nodiscard]] bool ListProcessIds(std::vector<DWORD>& ids);

// File name of the process's program ("Setup.exe"); empty when it cannot be read.
std::wstring GetProcessBaseName(HANDLE process);

// Full path of the process's program file, long names throughout; empty when it cannot be read. The
// handle needs PROCESS_QUERY_LIMITED_INFORMATION only.
std::wstring GetProcessImagePath(HANDLE process);

// Whether the process runs in this process's session: a program another session's user started is never
// ours to wait for or to end. False when it cannot be told.
bool IsInOwnSession(DWORD pid);

// The absolute, long form of folder ending in a backslash, to compare program paths with; empty for an
// empty or relative path or a drive root, below which every program would lie.
std::wstring LongFolderForm(const std::wstring& folder);

// Whether path lies below folder (a LongFolderForm), compared without case.
bool IsPathBelow(const std::wstring& path, const std::wstring& folder);

}  // namespace rook
