/*
 * Gathers application names from one of two sources, the AppSetup.ini in each package subfolder or
 * the sub-keys of the suite key, and widens them for comparison with /apps=. Both leave out
 * suite::kKeystoneName. Nothing here reports an error: a suite key that cannot be read gives an
 * empty list.
 */
#include "engine/AppNames.h"

#include <windows.h>

#include "engine/InstalledState.h"
#include "engine/SuiteKeys.h"
#include "fileutl/WinFileFind.h"
#include "system/FileExists.h"
#include "system/IniAccess.h"
#include "system/TextConv.h"
#include "system/WinRegistry.h"

std::vector<std::wstring> PackageAppNames(const std::string& packageRoot) {
  std::vector<std::wstring> names;
  rook::WinDirTraverser walk;
  walk.Open(packageRoot, false);
  for (; !walk.IsEnd(); walk.Next()) {
    const WIN32_FIND_DATAA& data = walk.GetData();
    const std::string entry = data.cFileName;
    if (entry == "." || entry == ".." || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::string description = packageRoot + entry + "\\AppSetup\\AppSetup.ini";
    // A folder without a description is no application and is passed over, as is one whose Name is
    // empty.
    if (!rook::FileExists(description)) continue;
    gs::IniAccessor ini;
    ini.Open(description);
    std::string name;
    ini.ReadString("Setup", "Name", "", name);
    ini.Close();
    if (!name.empty() && name != suite::kKeystoneName) names.push_back(ToWideString(name));
  }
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
