#include "Helper.h"

#include <windows.h>

#include <vector>

namespace {

// Values are read whole up to this many characters; the version file holds short texts.
constexpr DWORD kLargestValue = 1u << 20;

}  // namespace

std::wstring GetProgramFolderW() {
  // Wide, so a package folder whose name the ANSI code page cannot spell is still found.
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::wstring();
    if (length < size || size >= 0x10000) {
      std::wstring path(buffer.data(), length < size ? length : size - 1);
      const size_t slash = path.rfind(L'\\');
      return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }
  }
}

std::wstring ReadVersionIniFrom(const std::wstring& folder, const std::wstring& section,
                                const std::wstring& key) {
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
