#pragma once
// The running program's own file and folder, and the folder part of a path.

#include <string>

// Full narrow path of the running program file.
std::string GetModulePath();
// The same, wide: a package folder whose name the ANSI code page cannot spell is still found.
std::wstring GetModulePathW();
// Folder of the running program file, ending in a backslash.
std::string GetProgramFolder();
std::wstring GetProgramFolderW();
// The path up to and including its last backslash; empty without one.
std::string GetFolderOfPath(const std::string& path);
