/*
 * Reads the suite's values from the machine-wide registry and removes its key with everything
 * below it. Both readers turn a missing key or value into an empty string, so callers cannot tell
 * it from a stored empty one.
 */
#include "InstalledState.h"

#include "SuiteKeys.h"
#include "system/UniqueHandle.h"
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
  const std::string path = std::string(suite::kSuiteKey) + appName;
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return {};
  rook::ScopedRegKey key(raw);
  // Zero-filled, so a shorter value stored without a terminator still ends correctly.
  char buffer[MAX_BUFFER] = {};
  DWORD dwOutSize = MAX_BUFFER;
  if (::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &dwOutSize) != ERROR_SUCCESS) {
    return {};
  }
  // A full buffer has no terminating zero after the data.
  if (dwOutSize >= MAX_BUFFER) return {};
  return std::string(buffer);
}

// RegDeleteKeyA refuses a key that still has sub-keys, so those are deleted first, recursively; a
// key that is already missing counts as deleted.
bool DeleteRegistryTree(HKEY root, const std::string& path) {
  if (::RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS) return true;
  HKEY raw = nullptr;
  const LONG rc = ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &raw);
  if (rc != ERROR_SUCCESS) return rc == ERROR_FILE_NOT_FOUND;
  rook::ScopedRegKey key(raw);
  std::string prefix = path;
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  for (;;) {
    // Always the first sub-key: the one before it was just deleted.
    char name[MAX_PATH] = {};
    if (::RegEnumKeyA(key.Get(), 0, name, MAX_PATH) != ERROR_SUCCESS) break;
    // Without this stop, index 0 would return the same undeletable sub-key forever.
    if (!DeleteRegistryTree(root, prefix + name)) break;
  }
  // A deleted key lingers until its last handle closes, so this one is closed first.
  key.Reset();
  std::string self = path;
  while (!self.empty() && self.back() == '\\') self.pop_back();
  return ::RegDeleteKeyA(root, self.c_str()) == ERROR_SUCCESS;
}

void DeleteSuiteKey() {
  std::string path = suite::kSuiteKey;
  path.pop_back();  // the key itself, not an empty name below it
  (void)DeleteRegistryTree(HKEY_LOCAL_MACHINE, path);
}
