#pragma once
// The access rules of the common data folder: the elevated uninstaller runs from there, so only
// Administrators and SYSTEM may change what lies in it; Users may read and run it.

#include <windows.h>

#include <vector>

#include "system/ProtectedFile.h"

// Builds the DACL (Administrators and SYSTEM full control, Users read & execute, all inherited by
// files and sub-folders) into buffer; false when the system cannot build it. The same rules protect the
// folders made for the files a command line names.
[[nodiscard]] inline bool BuildDataFolderAcl(std::vector<BYTE>& buffer) { return rook::BuildProtectedAcl(buffer); }
