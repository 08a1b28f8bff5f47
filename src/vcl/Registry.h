#pragma once
// Registry access with a root key and one current key, opened by path.

#include <windows.h>

#include <string>
#include <vector>

namespace vcl {

// Paths starting with a backslash are taken from the root key, others from the current key when one is
// open (else from the root). The root key is HKEY_CURRENT_USER until SetRootKey.
class TRegistry {
public:
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Closes the current key.
  void SetRootKey(HKEY root);
  HKEY RootKey() const { return m_root; }
  HKEY CurrentKey() const { return m_current; }

  // On success the opened key becomes the current one; on failure the current key stays.
  bool OpenKey(const std::wstring& key, bool canCreate);
  bool OpenKeyReadOnly(const std::wstring& key);
  void CloseKey();
  bool KeyExists(const std::wstring& key) const;

  // Empty when missing or not a string.
  std::wstring ReadString(const std::wstring& name) const;
  bool ValueExists(const std::wstring& name) const;
  [[nodiscard]] bool WriteString(const std::wstring& name, const std::wstring& value);
  // Names of the current key's sub-keys; out is cleared first.
  void GetKeyNames(std::vector<std::wstring>& out) const;

  // Creates a key (and the missing levels) without opening it.
  bool CreateKey(const std::wstring& key);
  // Removes the key with all its sub-keys and values.
  bool DeleteKey(const std::wstring& key);

private:
  HKEY BaseKey(const std::wstring& key, std::wstring& relative) const;

  REGSAM m_access;
  HKEY m_root = HKEY_CURRENT_USER;
  HKEY m_current = nullptr;
};

}  // namespace vcl
