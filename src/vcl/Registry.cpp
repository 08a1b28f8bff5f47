/*
 * Wraps the registry calls around two handles: a root that is only borrowed and a current key that
 * is owned and closed here. Path-taking methods first let BaseKey choose the starting handle and
 * tidy the path, while the value methods and GetKeyNames work on the current key alone and give an
 * empty or false result when none is open. The access mask from the constructor is reused
 * throughout, at least for its WOW64 view bits, so that calls stay in the same registry view.
 */
#include "vcl/Registry.h"

namespace vcl {

namespace {

// The WOW64 view bits of an access mask, which every call on the same tree must repeat.
REGSAM ViewBits(REGSAM access) { return access & (KEY_WOW64_32KEY | KEY_WOW64_64KEY); }

}  // namespace

TRegistry::TRegistry(REGSAM access) : m_access(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  // Otherwise relative paths would still start from a key under the old root.
  CloseKey();
  m_root = root;
}

void TRegistry::CloseKey() {
  if (m_current != nullptr) ::RegCloseKey(m_current);
  m_current = nullptr;
}

// Splits a path into a starting handle and a relative part: "\Software\App\" gives the root and
// "Software\App", while "App" gives the current key if one is open. An empty result in relative
// names the starting key itself.
HKEY TRegistry::BaseKey(const std::wstring& key, std::wstring& relative) const {
  const bool absolute = !key.empty() && key[0] == L'\\';
  relative = absolute ? key.substr(1) : key;
  // Some registry implementations refuse a trailing backslash.
  while (!relative.empty() && relative.back() == L'\\') relative.pop_back();
  return (absolute || m_current == nullptr) ? m_root : m_current;
}

bool TRegistry::OpenKey(const std::wstring& key, bool canCreate) {
  std::wstring relative;
  HKEY base = BaseKey(key, relative);
  HKEY opened = nullptr;
  LONG rc;
  if (canCreate)
    rc = ::RegCreateKeyExW(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, m_access, nullptr, &opened,
                           nullptr);
  else
    rc = ::RegOpenKeyExW(base, relative.c_str(), 0, m_access, &opened);
  if (rc != ERROR_SUCCESS) return false;
  // Closed only now, because base may be the current key itself and a failed open must leave it in
  // place.
  CloseKey();
  m_current = opened;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& key) {
  std::wstring relative;
  HKEY base = BaseKey(key, relative);
  HKEY opened = nullptr;
  // KEY_READ takes the place of the constructor's rights, so this can succeed where the user may
  // not write; the view bits are kept.
  if (::RegOpenKeyExW(base, relative.c_str(), 0, KEY_READ | ViewBits(m_access), &opened) != ERROR_SUCCESS) return false;
  CloseKey();
  m_current = opened;
  return true;
}

bool TRegistry::KeyExists(const std::wstring& key) const {
  std::wstring relative;
  HKEY base = BaseKey(key, relative);
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(base, relative.c_str(), 0, KEY_QUERY_VALUE | ViewBits(m_access), &opened) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(opened);
  return true;
}

std::wstring TRegistry::ReadString(const std::wstring& name) const {
  if (m_current == nullptr) return std::wstring();
  DWORD type = 0, size = 0;
  // The first call fetches only the type and the size in bytes, to reject other types and size the
  // buffer.
  if (::RegQueryValueExW(m_current, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();
  // The extra character covers an odd byte count, which the division rounds down: 5 bytes give 2 +
  // 1 characters, room for 6 bytes.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(m_current, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &bytes) !=
      ERROR_SUCCESS)
    return std::wstring();
  // The stored data need not end in a terminator, or may hold several.
  value.resize(bytes / sizeof(wchar_t));
  const size_t end = value.find(L'\0');
  // Cutting at the first null turns 10 stored bytes, "test" and its terminator, from 5 characters
  // into 4.
  if (end != std::wstring::npos) value.resize(end);
  return value;
}

bool TRegistry::ValueExists(const std::wstring& name) const {
  if (m_current == nullptr) return false;
  return ::RegQueryValueExW(m_current, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::WriteString(const std::wstring& name, const std::wstring& value) {
  if (m_current == nullptr) return false;
  // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes.
  return ::RegSetValueExW(m_current, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void TRegistry::GetKeyNames(std::vector<std::wstring>& out) const {
  out.clear();
  if (m_current == nullptr) return;
  DWORD count = 0, maxLen = 0;
  if (::RegQueryInfoKeyW(m_current, nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // The reported maximum leaves out the terminator, which RegEnumKeyExW needs room for.
  std::wstring name(maxLen + 1, L'\0');
  for (DWORD i = 0;; ++i) {
    // Reset on each round, since the call overwrites it with the length of the name it returned.
    DWORD len = static_cast<DWORD>(name.size());
    const LONG rc = ::RegEnumKeyExW(m_current, i, &name[0], &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {  // a key added since the query
      name.resize(name.size() * 2);
      // Cancels the loop's increment so that the same index is read again. At index 0 the unsigned
      // value wraps and the increment brings it back to 0.
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    out.emplace_back(name.c_str(), len);
  }
}

bool TRegistry::CreateKey(const std::wstring& key) {
  std::wstring relative;
  HKEY base = BaseKey(key, relative);
  HKEY created = nullptr;
  if (::RegCreateKeyExW(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, m_access, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(created);
  return true;
}

bool TRegistry::DeleteKey(const std::wstring& key) {
  std::wstring relative;
  HKEY base = BaseKey(key, relative);
  if (relative.empty()) return false;  // never the base key itself
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(base, relative.c_str(), 0, KEY_ALL_ACCESS | ViewBits(m_access), &opened) != ERROR_SUCCESS)
    return false;
  // With a null sub-key this empties the opened key but leaves the key itself, which is then
  // deleted from base. The order matters: the delete calls below refuse a key that still has
  // sub-keys.
  const LONG treeRc = ::RegDeleteTreeW(opened, nullptr);
  ::RegCloseKey(opened);
  if (treeRc != ERROR_SUCCESS) return false;
  // RegDeleteKeyW has no parameter for the view, so a mask with view bits needs the Ex form to hit
  // the same tree.
  const LONG rc = ViewBits(m_access) != 0 ? ::RegDeleteKeyExW(base, relative.c_str(), ViewBits(m_access), 0)
                                          : ::RegDeleteKeyW(base, relative.c_str());
  return rc == ERROR_SUCCESS;
}

}  // namespace vcl
