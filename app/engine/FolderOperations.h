#pragma once
// Whole folders copied and deleted through the shell, silently.

#include <string>

// Copies everything in source (files and sub-folders) into target, silently.
[[nodiscard]] bool CopyFolderContents(const std::string& source, const std::string& target);
// Deletes a folder with its contents, permanently and silently. Refuses a drive root.
[[nodiscard]] bool DeleteFolder(const std::string& folder);
