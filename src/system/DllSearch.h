#pragma once
// Where the program's libraries come from. A library named without a path is looked for in the system
// folder alone, never beside the program or in the current folder, where anyone may have put one of that
// name; the package's own libraries are loaded by their full path.

#include <windows.h>

#include <string>

namespace rook {

// Restricts the search for libraries named without a path to the system folder, for the whole process.
// Called first thing, before anything may load a library.
void RestrictDllSearch();

// Loads the library at path (absolute); its own dependencies come from its folder and the system folder.
// Null, with the system's error, when it cannot be loaded; ERROR_INVALID_PARAMETER for a relative path.
[[nodiscard]] HMODULE LoadLibraryFromPath(const std::wstring& path);

}  // namespace rook
