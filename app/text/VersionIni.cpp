#include "text/VersionIni.h"

#include <windows.h>

#include <vector>

#include "system/ProgramPath.h"

namespace {

// Values are read whole up to this many characters; the version file holds short texts.
constexpr DWORD kLargestValue = 1u << 20;

}  // namespace

std::wstring ReadVersionIniFrom(const std::wstring& folder, const std::wstring& section, const std::wstring& key) {
  std::wstring file = folder;
  if (!file.empty() && file.back() != L'\\') file += L'\\';
  file += L"version.ini";
  // A value that fills the buffer may have been cut: read again with twice the room.
  for (DWORD size = 256;; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD count =
        ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(), size, file.c_str());
    if (count + 1 < size || size >= kLargestValue) {
      return std::wstring(buffer.data(), count < size ? count : size - 1);
    }
  }
}

std::wstring ReadVersionIni(const std::wstring& section, const std::wstring& key) {
  return ReadVersionIniFrom(GetProgramFolderW(), section, key);
}
