#include "system/DllSearch.h"

#include <cwctype>

#include "system/ModuleExport.h"

namespace rook {
namespace {

// "C:\..." or "\\server\...": a path no search is applied to.
bool IsAbsolutePath(const std::wstring& path) {
  if (path.size() < 3) return false;
  if (path[0] == L'\\' && path[1] == L'\\') return true;
  return std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
}

}  // namespace

void RestrictDllSearch() {
  // Looked up: Windows 7 has it only with a later update.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefault =
      GetExport<SetDefaultDllDirectoriesFn>(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDefault != nullptr) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Without the call above, this at least keeps the current folder out of the search.
  ::SetDllDirectoryW(L"");
}

HMODULE LoadLibraryFromPath(const std::wstring& path) {
  if (!IsAbsolutePath(path)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module =
      ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // Systems without the search flags refuse them: the library's own folder comes first all the same.
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace rook
