#include "system/DllSearch.h"

#include "system/ModuleExport.h"
#include "system/PathRoot.h"

namespace rook {

bool RestrictDllSearch() { return RestrictDllSearchOf(::GetModuleHandleW(L"kernel32.dll")); }

bool RestrictDllSearchOf(HMODULE system) {
  // Looked up: Windows 7 has it only with a later update.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefault = GetExport<SetDefaultDllDirectoriesFn>(system, "SetDefaultDllDirectories");
  // Either way the current folder leaves the search.
  ::SetDllDirectoryW(L"");
  return setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

HMODULE LoadLibraryFromPath(const std::wstring& path) {
  if (!IsFullPath(path)) {  // a path no search is applied to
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
