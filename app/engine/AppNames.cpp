#include "engine/AppNames.h"

#include <windows.h>

#include "engine/InstalledState.h"
#include "engine/SuiteKeys.h"
#include "system/FileExists.h"
#include "system/IniAccess.h"
#include "system/TextConv.h"
#include "system/UniqueHandle.h"
#include "system/WinRegistry.h"

std::vector<std::wstring> PackageAppNames(const std::wstring& root) {
  // Read as the package's scan reads it, in wide text: the names are compared with the scan's records.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const rook::ScopedFindHandle find(::FindFirstFileW((root + L"*").c_str(), &data));
  if (!find) return names;
  do {
    const std::wstring entry = data.cFileName;
    if (entry == L"." || entry == L".." || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::wstring description = root + entry + L"\\AppSetup\\AppSetup.ini";
    if (!rook::FileExists(description)) continue;
    const std::wstring name = ReadIniStringW(description, L"Setup", L"Name", L"");
    if (!name.empty() && name != suite::kKeystoneNameW) names.push_back(name);
  } while (::FindNextFileW(find.Get(), &data));
  return names;
}

std::vector<std::wstring> RegisteredAppNames() {
  std::vector<std::wstring> names;
  std::vector<std::string> keys;
  {
    rook::RegAccessor suiteKey;
    if (!suiteKey.OpenForRead(HKEY_LOCAL_MACHINE, suite::kSuiteKey) || !suiteKey.SubKeyNames(keys)) return names;
  }
  for (const std::string& key : keys) {
    // A sub-key with only one of the two values does not count as installed.
    if (key == suite::kKeystoneName || ReadAppRegValue(key, "AppSetup").empty() ||
        ReadAppRegValue(key, "Uninstall").empty()) {
      continue;
    }
    names.push_back(ToWideString(key));
  }
  return names;
}
