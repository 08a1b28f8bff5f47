#pragma once
// The shell library (shell32.dll), loaded from the system folder by the steps that need it instead of
// imported. Start-up and the shown window need none of it but two folder lookups, and with the libraries it
// brings along it maps over a megabyte into every process that imports it.

#include <windows.h>

#include <string>

#include "system/ModuleExport.h"

namespace rook {

// The shell library, loaded on first use and kept until the process ends: a dialog or COM object it made
// may still run its code. Null when it cannot be loaded.
HMODULE ShellLibrary();

// An export of the kept shell library; null when the library or the name is missing.
template <class Fn>
Fn ShellExport(const char* name) {
  return GetExport<Fn>(ShellLibrary(), name);
}

// The shell folder `csidl` (CSIDL_...) ending in a backslash, or empty when the lookup fails. Loads the
// shell library for the lookup alone when nothing keeps it yet, so that start-up does not keep it.
std::string SpecialFolderPath(int csidl);

}  // namespace rook
