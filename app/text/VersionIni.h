#pragma once
// The program's own version file: version.ini beside the running program, section "common" with the
// keys "version" and "langid".

#include <string>

// The value from version.ini in the folder of the running program; empty when the file, the section or
// the key is missing.
std::wstring ReadVersionIni(const std::wstring& section, const std::wstring& key);

// The same read from version.ini in the given folder (with or without a trailing backslash).
std::wstring ReadVersionIniFrom(const std::wstring& folder, const std::wstring& section, const std::wstring& key);
