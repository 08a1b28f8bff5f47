#include "system/WinRegistry.h"

#include <new>
#include <vector>

#include "system/Assert.h"

namespace rook {
namespace {

// Longest name length (sub-key or value) of the key, or false when the key cannot be queried.
bool QueryLongestName(HKEY key, bool subKeys, DWORD& longest) {
  DWORD subKeyLen = 0;
  DWORD valueLen = 0;
  if (::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &subKeyLen, nullptr, nullptr, &valueLen,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  longest = subKeys ? subKeyLen : valueLen;
  return true;
}

void AllocateNameBuffer(HKEY key, bool subKeys, std::unique_ptr<char[]>& buffer, DWORD& size) {
  DWORD longest = 0;
  if (!QueryLongestName(key, subKeys, longest)) return;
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
  if (view64 && IsWow64()) sam |= KEY_WOW64_64KEY;
  HKEY key = nullptr;
  const LONG rc = create ? ::RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam,
                                             nullptr, &key, nullptr)
                         : ::RegOpenKeyExA(root, subKey.c_str(), 0, sam, &key);
  if (rc != ERROR_SUCCESS) return false;
  Attach(key);
  m_owned = true;
  m_viewFlag = sam & KEY_WOW64_64KEY;
  return true;
}

bool RegAccessor::Attach(HKEY key) {
  ORVO_ASSERT(!IsOpen());
  m_key = key;
  m_owned = false;
  m_viewFlag = 0;
  m_subKeys = std::make_unique<RegSubKeyBase>(key);
  m_values = std::make_unique<detail::RegValueBase>(key);
  return true;
}

void RegAccessor::Close() {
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
  return ::RegDeleteKeyExA(m_key, name.c_str(), m_viewFlag, 0) == ERROR_SUCCESS;
}

bool RegAccessor::ReadString(const std::string& name, std::string& out) const {
  if (m_key == nullptr) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  // One byte more than the data, kept zero: a value stored without its terminator still ends.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  DWORD got = size;
  if (::RegQueryValueExA(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
      ERROR_SUCCESS) {
    return false;
  }
  buffer[size] = '\0';
  out.assign(buffer.data());
  return true;
}

bool RegAccessor::WriteString(const std::string& name, const std::string& value) {
  if (m_key == nullptr) return false;
  return ::RegSetValueExA(m_key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool RegAccessor::ReadDword(const std::string& name, DWORD& out) const {
  if (m_key == nullptr) return false;
  // Zeroed first: a REG_DWORD stored shorter than 4 bytes reads as its bytes, not with stale upper ones.
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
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
  return ::RegSetValueExA(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = ::GetModuleHandleA("kernel32");
  if (kernel == nullptr) return false;
  const FARPROC proc = ::GetProcAddress(kernel, "IsWow64Process");
  if (proc == nullptr) return false;
  const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)()>(proc));
  BOOL wow64 = FALSE;
  return isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace rook
