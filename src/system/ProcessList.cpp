#include "system/ProcessList.h"

#include <psapi.h>

namespace rook {

bool ListProcessIds(std::vector<DWORD>& ids) {
  std::vector<DWORD> buffer(1024);
  for (;;) {
    DWORD bytes = 0;
    const DWORD capacity = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    if (!::EnumProcesses(buffer.data(), capacity, &bytes)) return false;
    // A full buffer may have cut the list: only a shorter answer is known to be whole.
    if (bytes < capacity) {
      buffer.resize(bytes / sizeof(DWORD));
      ids.swap(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring GetProcessBaseName(HANDLE process) {
  wchar_t name[MAX_PATH] = {};
  const DWORD length = ::GetModuleBaseNameW(process, nullptr, name, MAX_PATH);
  return std::wstring(name, length < MAX_PATH ? length : 0);
}

}  // namespace rook
