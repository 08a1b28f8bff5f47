/*
 * Reads and removes the suite's data under HKEY_LOCAL_MACHINE. IsAnyAppInstalled lists the suite
 * key's sub-keys and asks ReadAppRegValue about each, while DeleteSuiteKey lists them again and
 * hands those it knows to DeleteRegistryTree. Paths are built on suite::kSuiteKey, which ends in a
 * backslash, so a name is appended to it directly.
 */
#include "engine/InstalledState.h"

#include <cstring>
#include <vector>

#include "engine/SuiteKeys.h"
#include "system/WinRegistry.h"

std::string ReadRootPath() {
  rook::RegAccessor reg;
  std::string root;
  if (reg.Open(HKEY_LOCAL_MACHINE, suite::kSuiteKey, true, false) && !reg.ReadString("RootPath", root)) {
    root.clear();
  }
  return root;
}

std::string ReadAppRegValue(const std::string& appName, const std::string& valueName) {
  rook::RegAccessor key;
  std::vector<BYTE> data;
  if (!key.OpenForRead(HKEY_LOCAL_MACHINE, std::string(suite::kSuiteKey) + appName) || !key.ReadData(valueName, data)) {
    return {};
  }
  // Data that fills the buffer leaves no room for the terminating zero.
  if (data.size() >= MAX_BUFFER) return {};
  // The length stops at the first zero or at the end of the data, so a value stored without a
  // terminator is not read past: the five bytes "ab", zero, "cd" give "ab".
  const char* text = reinterpret_cast<const char*>(data.data());
  return std::string(text, ::strnlen(text, data.size()));
}

bool IsAnyAppInstalled() {
  std::vector<std::string> names;
  {
    rook::RegAccessor suiteKey;
    if (!suiteKey.OpenForRead(HKEY_LOCAL_MACHINE, suite::kSuiteKey)) return false;  // no suite key, no application
    if (!suiteKey.SubKeyNames(names)) return true;
  }
  for (const std::string& name : names) {
    if (!ReadAppRegValue(name, "AppSetup").empty() && !ReadAppRegValue(name, "Uninstall").empty()) return true;
  }
  return false;
}

bool DeleteRegistryTree(HKEY root, const std::string& path) {
  rook::RegAccessor base;
  base.Attach(root);
  return base.DeleteSubKeyTree(path);
}

void DeleteSuiteKey(const std::vector<std::string>& appNames) {
  std::string path = suite::kSuiteKey;
  path.pop_back();  // the key itself, not an empty name below it
  std::vector<std::string> names;
  {
    rook::RegAccessor suiteKey;
    if (!suiteKey.OpenForRead(HKEY_LOCAL_MACHINE, suite::kSuiteKey) || !suiteKey.SubKeyNames(names)) return;
  }
  for (const std::string& name : names) {
    // A sub-key named "8.1" goes by its first digit; any other must match kKeystoneName or an
    // entry of appNames, ignoring case.
    const bool versionKey = !name.empty() && name[0] >= '0' && name[0] <= '9';
    bool known = versionKey || ::lstrcmpiA(name.c_str(), suite::kKeystoneName) == 0;
    for (const std::string& app : appNames) known = known || ::lstrcmpiA(name.c_str(), app.c_str()) == 0;
    // The result is dropped because a sub-key left here also makes the final RegDeleteKeyA fail,
    // which keeps the suite key.
    if (known) (void)DeleteRegistryTree(HKEY_LOCAL_MACHINE, path + "\\" + name);
  }
  // Fails, as wanted, while a sub-key someone else made is still there.
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}
