#pragma once
// Whether a path names an existing file or folder.

#include <string>

namespace rook {

// True for an existing file (not a folder).
bool FileExists(const std::string& path);
bool FileExists(const std::wstring& path);
// True for an existing folder.
bool FolderExists(const std::string& path);
bool FolderExists(const std::wstring& path);

}  // namespace rook
