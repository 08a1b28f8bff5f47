#include "system/ProgramPath.h"

#include <windows.h>

#include <vector>

namespace {

// Far beyond any path the system accepts; only guards against a call that keeps filling the buffer.
constexpr DWORD kLargestPath = 0x10000;

template <class Char, class GetName>
std::basic_string<Char> ReadModulePath(GetName getName) {
  for (DWORD size = 128;; size *= 2) {
    std::vector<Char> buffer(size);
    const DWORD length = getName(nullptr, buffer.data(), size);
    if (length == 0) return {};
    // A full buffer means the name may have been cut: ask again with twice the room.
    if (length < size || size >= kLargestPath) {
      return std::basic_string<Char>(buffer.data(), length < size ? length : size - 1);
    }
  }
}

template <class Char>
std::basic_string<Char> FolderOf(const std::basic_string<Char>& path) {
  const size_t slash = path.rfind(Char('\\'));
  return slash == std::basic_string<Char>::npos ? std::basic_string<Char>() : path.substr(0, slash + 1);
}

}  // namespace

std::string GetModulePath() { return ReadModulePath<char>(::GetModuleFileNameA); }

std::wstring GetModulePathW() { return ReadModulePath<wchar_t>(::GetModuleFileNameW); }

std::string GetProgramFolder() { return FolderOf(GetModulePath()); }

std::wstring GetProgramFolderW() { return FolderOf(GetModulePathW()); }

std::string GetFolderOfPath(const std::string& path) { return FolderOf(path); }
