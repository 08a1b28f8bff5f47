#pragma once
// Where the program's libraries come from. A library named without a path is looked for in the system
// folder alone, never beside the program or in the current folder, where anyone may have put one of that
// name; the package's own libraries are loaded by their full path.

#include <windows.h>

#include <string>

namespace rook {

// Restricts the search for libraries named without a path to the system folder, for the whole process.
// Called first thing, before anything may load a library. False when this Windows cannot (it lacks
// SetDefaultDllDirectories, an update of Windows 7): a library that a system library loads by its bare name
// would then be searched for beside the program and on PATH, so the program must end at once.
[[nodiscard]] bool RestrictDllSearch();
// The same, with SetDefaultDllDirectories looked up in system (kernel32 for the program; tests hand a module
// that lacks it).
[[nodiscard]] bool RestrictDllSearchOf(HMODULE system);

// Loads the library at path (absolute); its own dependencies come from its folder and the system folder.
// Null, with the system's error, when it cannot be loaded; ERROR_INVALID_PARAMETER for a relative path.
[[nodiscard]] HMODULE LoadLibraryFromPath(const std::wstring& path);

}  // namespace rook
