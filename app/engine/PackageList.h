#pragma once
// The package's list of files: every file below the package root with its SHA-256, made by the packaging
// script (scripts/package_list.py) as the only resource of a library without code, PackageList.dll at the
// package root, so that the package's signature covers it. The list is believed only once that library's
// signature is checked (PackageTrust); this reads and parses it.

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>

#include "system/Sha256.h"

class PackageList {
public:
  // The list's own file at the package root; it is not on the list.
  static constexpr wchar_t kFileName[] = L"PackageList.dll";

  // Reads the list from the library behind file (open for reading, read through the handle alone). False,
  // with why for the log, when it holds none or an invalid one; the list is then empty.
  [[nodiscard]] bool Read(HANDLE file, std::wstring& why);
  // The same from the list's text.
  [[nodiscard]] bool Parse(const std::string& text, std::wstring& why);

  // The digest listed for a path below the package root ("Apps\\X\\Setup.exe"; "/" counts as "\\", case does
  // not count); null when it is not listed.
  [[nodiscard]] const rook::Sha256Digest* Find(const std::wstring& relativePath) const;
  [[nodiscard]] size_t Size() const { return m_files.size(); }

private:
  std::map<std::wstring, rook::Sha256Digest> m_files;  // by NormalPackagePath
};

// The one form of a path below the package root that paths are compared in: parts separated by "\\", upper
// case. False for a text that names no file below a root: empty, a leading separator, a drive, a stream or
// anything else with ':', an empty, "." or ".." part, a trailing separator.
[[nodiscard]] bool NormalPackagePath(const std::wstring& path, std::wstring& normal);
