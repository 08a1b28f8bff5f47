#include "gui/widget/ImageResourcePath.h"

#include <windows.h>

namespace gs {

std::wstring GetImageResourcePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD len = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (len == 0) return L"ImageResource\\";
    if (len < path.size()) {
      path.resize(len);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"ImageResource\\";
}

}  // namespace gs
