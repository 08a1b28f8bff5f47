#pragma once
// Whether a path names an existing file or folder.

#include <string>

namespace rook {

// True for an existing file (not a folder).
bool FileExists(const std::string& path);
// True for an existing folder.
bool FolderExists(const std::string& path);

}  // namespace rook
