/*
 * Loads the system's shell32.dll by full path in two ways: one reference shared and kept for the
 * process, and one held just for a folder lookup.
 */
#include "system/ShellLibrary.h"

#include <mutex>

#include "system/DllSearch.h"
#include "system/UniqueHandle.h"

namespace rook {
namespace {

std::wstring ShellLibraryPath() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written, so folder holds no
  // usable path.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(folder, length) + L"\\shell32.dll";
}

}  // namespace

HMODULE ShellLibrary() {
  static HMODULE module = nullptr;
  static std::once_flag once;
  // One attempt only: after a failed load, every later call returns null as well.
  std::call_once(once, [] {
    const std::wstring path = ShellLibraryPath();
    if (!path.empty()) module = LoadLibraryFromPath(path);
  });
  return module;
}

std::string SpecialFolderPath(int csidl) {
  const std::wstring path = ShellLibraryPath();
  if (path.empty()) return {};
  // A reference of its own: freeing it unloads the library only when nothing else holds it.
  const ScopedModule library(LoadLibraryFromPath(path));
  using SpecialFolderPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
  const auto lookup = GetExport<SpecialFolderPathFn>(library.Get(), "SHGetSpecialFolderPathA");
  char folder[MAX_PATH] = {};
  if (lookup == nullptr || !lookup(nullptr, folder, csidl, FALSE) || folder[0] == '\0') return {};
  std::string result = folder;
  // A drive root such as "C:\" already ends in a backslash and must not get a second.
  if (result.back() != '\\') result += '\\';
  return result;
}

}  // namespace rook
