#include "system/IniAccess.h"

#include "system/Assert.h"

namespace gs {
namespace {
constexpr uint32_t kInitialSize = 128;
// The longest value or list of names read whole: a package's fields are a few hundred characters, its
// longest list of names some thousands. A longer one is cut, so a planted file cannot make the buffer grow
// to the size of its text.
constexpr uint32_t kLargestSize = 0x10000u;
}  // namespace

IniAccessor::~IniAccessor() { Close(); }

bool IniAccessor::Open(const std::string& path) {
  ORVO_ASSERT(!IsOpen());
  m_path = path;
  m_buffer = std::make_unique<char[]>(kInitialSize);
  m_size = kInitialSize;
  return true;
}

void IniAccessor::Close() {
  if (!m_path.empty()) {
    // All three null: drop the system's cached copy of this one file.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_path.c_str());
  }
  m_path.clear();
  m_buffer.reset();
  m_size = 0;
}

void IniAccessor::ReadString(const char* section, const char* key, const char* def, std::string& out) {
  ORVO_ASSERT(IsOpen());
  // A list of names ends in two zeros, a single value in one.
  const DWORD terminators = (section != nullptr && key != nullptr) ? 1 : 2;
  for (;;) {
    const DWORD count = ::GetPrivateProfileStringA(section, key, def, m_buffer.get(), m_size, m_path.c_str());
    if (count + terminators < m_size || m_size >= kLargestSize) {
      // The count keeps the zeros between the names of a list.
      out.assign(m_buffer.get(), count < m_size ? count : m_size - 1);
      return;
    }
    m_size *= 2;
    m_buffer = std::make_unique<char[]>(m_size);
  }
}

int IniAccessor::ReadInt(const char* section, const char* key, int def) {
  ORVO_ASSERT(IsOpen());
  return static_cast<int>(::GetPrivateProfileIntA(section, key, def, m_path.c_str()));
}

}  // namespace gs

std::wstring ReadIniStringW(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                            const std::wstring& def) {
  constexpr DWORD kChars = 4096;
  auto buffer = std::make_unique<wchar_t[]>(kChars);
  const DWORD count =
      ::GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buffer.get(), kChars, file.c_str());
  return std::wstring(buffer.get(), count < kChars ? count : kChars - 1);
}
