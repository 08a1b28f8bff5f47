/*
 * Registers the service program through one helper that creates a missing key and overwrites an
 * existing value, and looks for knob files beside the running module.
 */
#include "KprtClass.h"

#include <windows.h>

#include "ToolLog.h"

namespace kprt {
namespace {

// A null name sets the key's default value.
bool SetDefaultString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size is in bytes and counts the terminating null: 10 characters give (10 + 1) * 2 = 22.
  const LONG rc = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

bool RegisterClassServer(const std::wstring& serverPath) {
  const std::wstring clsid = std::wstring(L"CLSID\\") + kClassText;
  // If the second write fails, the class key stays behind. The quotes keep a path with spaces
  // whole when COM runs it as a command line.
  return SetDefaultString(HKEY_CLASSES_ROOT, clsid, nullptr, L"Helper service") &&
         SetDefaultString(HKEY_CLASSES_ROOT, clsid + L"\\LocalServer32", nullptr, L"\"" + serverPath + L"\"");
}

bool WriteExePath(const std::wstring& serverPath) {
  return SetDefaultString(HKEY_LOCAL_MACHINE, kServiceKey, L"EXEPATH", serverPath);
}

bool KnobExists(const wchar_t* fileName) {
  const std::wstring path = toollog::ModuleFolder() + fileName;
  // Only existence counts, so a folder of that name also matches.
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace kprt
