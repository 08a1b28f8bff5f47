#pragma once
// rook::RegAccessor: one open registry key, narrow (system code page) names and values.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace rook {

// Name buffer for an enumeration of sub-keys (longest name + 1 bytes; empty when the query fails).
class RegSubKeyBase {
public:
  explicit RegSubKeyBase(HKEY key);
  ~RegSubKeyBase();
  RegSubKeyBase(const RegSubKeyBase&) = delete;
  RegSubKeyBase& operator=(const RegSubKeyBase&) = delete;
  DWORD Size() const { return m_size; }

private:
  HKEY m_key;
  std::unique_ptr<char[]> m_buffer;
  DWORD m_size = 0;
};

namespace detail {
// Name buffer for an enumeration of values (longest name + 1 bytes; empty when the query fails).
class RegValueBase {
public:
  explicit RegValueBase(HKEY key);
  ~RegValueBase();
  RegValueBase(const RegValueBase&) = delete;
  RegValueBase& operator=(const RegValueBase&) = delete;
  DWORD Size() const { return m_size; }

private:
  HKEY m_key;
  std::unique_ptr<char[]> m_buffer;
  DWORD m_size = 0;
};
}  // namespace detail

class RegAccessor {
public:
  RegAccessor();
  ~RegAccessor();
  RegAccessor(const RegAccessor&) = delete;
  RegAccessor& operator=(const RegAccessor&) = delete;

  // KEY_ALL_ACCESS; view64 adds KEY_WOW64_64KEY only in a WOW64 process. Opening an open accessor is
  // a programming error.
  [[nodiscard]] bool Open(HKEY root, const std::string& subKey, bool create, bool view64);
  // An existing key, for reading only (KEY_READ, the process's default view).
  [[nodiscard]] bool OpenForRead(HKEY root, const std::string& subKey);
  // Uses the handle without owning it (for example HKEY_LOCAL_MACHINE itself); always true.
  bool Attach(HKEY key);
  void Close();
  bool IsOpen() const;
  HKEY Get() const { return m_key; }

  void Flush();
  // Deletes a direct sub-key that has no sub-keys of its own.
  [[nodiscard]] bool DeleteSubKey(const std::string& name);
  // Deletes a sub-key (a path below the held key) with everything below it; true when it is gone
  // afterwards, also when it never existed.
  [[nodiscard]] bool DeleteSubKeyTree(const std::string& name);
  // Names of the held key's direct sub-keys; false (out untouched) when they cannot be listed.
  [[nodiscard]] bool SubKeyNames(std::vector<std::string>& out) const;

  // REG_SZ, REG_EXPAND_SZ (unexpanded) or REG_MULTI_SZ (first string); out untouched on failure.
  [[nodiscard]] bool ReadString(const std::string& name, std::string& out) const;
  [[nodiscard]] bool WriteString(const std::string& name, const std::string& value);
  // The same types read as wide text, so a path the ANSI code page cannot spell comes back whole.
  [[nodiscard]] bool ReadStringW(const std::wstring& name, std::wstring& out) const;
  // The value's bytes whatever its type (strings in the system code page); out untouched on failure.
  [[nodiscard]] bool ReadData(const std::string& name, std::vector<BYTE>& out) const;
  // Only a REG_DWORD of at most 4 bytes; out untouched on failure.
  [[nodiscard]] bool ReadDword(const std::string& name, DWORD& out) const;
  [[nodiscard]] bool WriteDword(const std::string& name, DWORD value);

private:
  HKEY m_key = nullptr;
  bool m_owned = false;
  REGSAM m_viewFlag = 0;  // the view Open chose, so deletions address the same view
  std::unique_ptr<RegSubKeyBase> m_subKeys;
  std::unique_ptr<detail::RegValueBase> m_values;
};

// Whether this process runs under WOW64 (looked up at every call; false when the call is missing).
bool IsWow64();

}  // namespace rook
