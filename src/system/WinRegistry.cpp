/*
 * Wraps one registry key at a time: open or attach it, read, write, list or delete below it, then
 * close it. Open and OpenForRead go through Attach, which resets the accessor's state, and then
 * mark the handle as owned so that Close releases it. Open also records the registry view it used,
 * and the deletions pass that on. Reads build their result in a local and hand it over once
 * everything has succeeded.
 */
#include "system/WinRegistry.h"

#include <new>
#include <vector>

#include "system/Assert.h"
#include "system/ModuleExport.h"

namespace rook {
namespace {

// Longest name length (sub-key or value) of the key, or false when the key cannot be queried.
bool QueryLongestName(HKEY key, bool subKeys, DWORD& longest) {
  DWORD subKeyLen = 0;
  DWORD valueLen = 0;
  // The lengths reported here leave out the terminator, so callers add one.
  if (::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &subKeyLen, nullptr, nullptr, &valueLen, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  longest = subKeys ? subKeyLen : valueLen;
  return true;
}

void AllocateNameBuffer(HKEY key, bool subKeys, std::unique_ptr<char[]>& buffer, DWORD& size) {
  DWORD longest = 0;
  if (!QueryLongestName(key, subKeys, longest)) return;
  // A failed query or allocation is not reported: the buffer stays null and the size 0, and the
  // key remains usable.
  buffer.reset(new (std::nothrow) char[longest + 1]);
  size = buffer ? longest + 1 : 0;
}

}  // namespace

RegSubKeyBase::RegSubKeyBase(HKEY key) : m_key(key) { AllocateNameBuffer(m_key, true, m_buffer, m_size); }
RegSubKeyBase::~RegSubKeyBase() = default;

namespace detail {
RegValueBase::RegValueBase(HKEY key) : m_key(key) { AllocateNameBuffer(m_key, false, m_buffer, m_size); }
RegValueBase::~RegValueBase() = default;
}  // namespace detail

RegAccessor::RegAccessor() = default;
RegAccessor::~RegAccessor() { Close(); }

bool RegAccessor::Open(HKEY root, const std::string& subKey, bool create, bool view64) {
  ORVO_ASSERT(!IsOpen());
  REGSAM sam = KEY_ALL_ACCESS;
  // A process outside WOW64 gets the key's default view even when view64 is set.
  if (view64 && IsWow64()) sam |= KEY_WOW64_64KEY;
  HKEY key = nullptr;
  const LONG rc =
      create ? ::RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr)
             : ::RegOpenKeyExA(root, subKey.c_str(), 0, sam, &key);
  if (rc != ERROR_SUCCESS) return false;
  Attach(key);
  // Must follow Attach, which clears both the ownership and the view flag; set earlier, the handle
  // would leak and deletions would address the default view.
  m_owned = true;
  m_viewFlag = sam & KEY_WOW64_64KEY;
  return true;
}

bool RegAccessor::OpenForRead(HKEY root, const std::string& subKey) {
  ORVO_ASSERT(!IsOpen());
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  Attach(key);
  m_owned = true;
  return true;
}

bool RegAccessor::Attach(HKEY key) {
  ORVO_ASSERT(!IsOpen());
  m_key = key;
  m_owned = false;
  m_viewFlag = 0;
  // This object also marks the accessor as open: IsOpen tests it, not the handle.
  m_subKeys = std::make_unique<RegSubKeyBase>(key);
  m_values = std::make_unique<detail::RegValueBase>(key);
  return true;
}

void RegAccessor::Close() {
  // An attached handle belongs to someone else and is merely forgotten. Everything is cleared
  // afterwards, so a second Close, such as the destructor's, does nothing.
  if (m_owned && m_key != nullptr) ::RegCloseKey(m_key);
  m_key = nullptr;
  m_owned = false;
  m_viewFlag = 0;
  m_subKeys.reset();
  m_values.reset();
}

bool RegAccessor::IsOpen() const { return m_subKeys != nullptr; }

void RegAccessor::Flush() {
  if (m_key != nullptr) ::RegFlushKey(m_key);
}

bool RegAccessor::DeleteSubKey(const std::string& name) {
  // An empty name would address the held key itself.
  if (m_key == nullptr || name.empty()) return false;
  // The system refuses a key that still has sub-keys; DeleteSubKeyTree handles those.
  return ::RegDeleteKeyExA(m_key, name.c_str(), m_viewFlag, 0) == ERROR_SUCCESS;
}

bool RegAccessor::DeleteSubKeyTree(const std::string& name) {
  if (m_key == nullptr || name.empty()) return false;
  std::string path = name;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // A name made up of backslashes alone, such as "\", ends up empty here and would address the
  // held key itself.
  if (path.empty()) return false;
  LONG rc = ::RegDeleteTreeA(m_key, path.c_str());
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  // The tree call empties the key; the key itself goes with a delete in the view the accessor opened.
  rc = ::RegDeleteKeyExA(m_key, path.c_str(), m_viewFlag, 0);
  // Not found counts as success here too: the key is gone, whoever removed it.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool RegAccessor::SubKeyNames(std::vector<std::string>& out) const {
  if (m_key == nullptr) return false;
  DWORD longest = 0;
  if (!QueryLongestName(m_key, true, longest)) return false;
  std::vector<std::string> names;
  std::vector<char> name(static_cast<size_t>(longest) + 1);
  for (DWORD i = 0;; ++i) {
    // The call overwrites length with the name's own length, so it is set back to the buffer size
    // in each round.
    DWORD length = static_cast<DWORD>(name.size());
    const LONG rc = ::RegEnumKeyExA(m_key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_MORE_DATA) {  // a longer name added since the query
      name.resize(name.size() * 2);
      // Asks for the same index again. At index 0 the unsigned counter wraps round and the loop's
      // increment brings it back to 0.
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) return false;
    names.emplace_back(name.data(), length);
  }
  // The swap comes last, so a failure halfway leaves the caller's list as it was.
  out.swap(names);
  return true;
}

bool RegAccessor::ReadString(const std::string& name, std::string& out) const {
  if (m_key == nullptr) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  // One byte more than the data, kept zero: a value stored without its terminator still ends.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  // A value that grew since the size query no longer fits, so the second call fails and the read
  // returns false.
  DWORD got = size;
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
      ERROR_SUCCESS) {
    return false;
  }
  buffer[size] = '\0';
  // Copies up to the first zero: of a REG_MULTI_SZ holding "one" and "two", the result is "one".
  out.assign(buffer.data());
  return true;
}

bool RegAccessor::WriteString(const std::string& name, const std::string& value) {
  if (m_key == nullptr) return false;
  // The stored size counts the terminator, as REG_SZ data should.
  return ::RegSetValueExA(m_key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool RegAccessor::ReadStringW(const std::wstring& name, std::wstring& out) const {
  if (m_key == nullptr) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  // One character more than the data, kept zero, as for the narrow read.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
  DWORD got = size;
  if (::RegQueryValueExW(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The size is in bytes and may be odd: 7 bytes give 7 / 2 + 2 = 5 characters, or 10 bytes, so
  // the data fits and the last character stays free for the zero.
  buffer.back() = L'\0';
  out.assign(buffer.data());
  return true;
}

bool RegAccessor::ReadData(const std::string& name, std::vector<BYTE>& out) const {
  if (m_key == nullptr) return false;
  DWORD size = 0;
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
  std::vector<BYTE> data(size);
  DWORD got = size;
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, nullptr, data.empty() ? nullptr : data.data(), &got) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The value may have shrunk between the two calls; the bytes actually delivered set the size.
  data.resize(got);
  out.swap(data);
  return true;
}

bool RegAccessor::ReadDword(const std::string& name, DWORD& out) const {
  if (m_key == nullptr) return false;
  // Zeroed first: a REG_DWORD stored shorter than 4 bytes reads as its bytes, not with stale upper ones.
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  // A value longer than 4 bytes fails with ERROR_MORE_DATA; one of another type that fits is
  // turned away by the type test.
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size > sizeof value) {
    return false;
  }
  out = value;
  return true;
}

bool RegAccessor::WriteDword(const std::string& name, DWORD value) {
  if (m_key == nullptr) return false;
  return ::RegSetValueExA(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // This takes no reference on the library, so there is nothing to free.
  HMODULE kernel = ::GetModuleHandleA("kernel32");
  if (kernel == nullptr) return false;
  const auto isWow64Process = GetExport<IsWow64ProcessFn>(kernel, "IsWow64Process");
  if (isWow64Process == nullptr) return false;
  BOOL wow64 = FALSE;
  // Both must hold: the call succeeded, and the process is a 32-bit one on 64-bit Windows.
  return isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace rook
