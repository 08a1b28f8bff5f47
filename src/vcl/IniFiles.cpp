/*
 * Reads and writes text values through the Windows private-profile calls, keeping nothing but the
 * path between calls. ReadInteger builds on ReadString and parses the text itself, so an absent
 * value and a malformed one both end in the caller's default.
 */
#include "vcl/IniFiles.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <vector>

namespace vcl {

std::wstring TIniFile::ReadString(const std::wstring& section, const std::wstring& key, const std::wstring& def) const {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD len = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), m_path.c_str());
    // A full buffer means the value may have been cut: read again with more room.
    if (len + 1 < buffer.size()) return std::wstring(buffer.data(), len);
    // The buffer grows from 1024 to 4096 and so on up to 1048576 characters; at that size the text
    // is returned even if cut, which ends the loop.
    if (buffer.size() >= (1u << 20)) return std::wstring(buffer.data(), len);
    buffer.resize(buffer.size() * 4);
  }
}

int TIniFile::ReadInteger(const std::wstring& section, const std::wstring& key, int def) const {
  const std::wstring text = ReadString(section, key, std::wstring());
  size_t pos = 0;
  while (pos < text.size() && std::iswspace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) negative = text[pos++] == L'-';
  int base = 10;
  if (pos < text.size() && text[pos] == L'$') {
    base = 16;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == L'0' && (text[pos + 1] == L'x' || text[pos + 1] == L'X')) {
    base = 16;
    pos += 2;
  }
  // Tested by hand because wcstoull would itself skip blanks and accept a sign, letting "$-5"
  // through.
  if (pos >= text.size() || !std::iswxdigit(text[pos])) return def;
  const wchar_t* begin = text.c_str() + pos;
  wchar_t* end = nullptr;
  errno = 0;
  const unsigned long long value = std::wcstoull(begin, &end, base);
  // "12abc" stops at the a and "abc" converts nothing, so both give def.
  if (errno == ERANGE || end == begin || *end != L'\0') return def;
  if (negative) {
    // The negative side reaches one further: "-2147483648" passes, "-2147483649" gives def. The
    // negation is done in 64 bits because 2147483648 does not fit an int.
    if (value > static_cast<unsigned long long>(INT_MAX) + 1) return def;
    return static_cast<int>(-static_cast<long long>(value));
  }
  // Hexadecimal covers the full 32 bits, as "$FFFFFFFF" means -1.
  if (base == 16 && value <= 0xFFFFFFFFull) return static_cast<int>(static_cast<unsigned>(value));
  if (value > static_cast<unsigned long long>(INT_MAX)) return def;
  return static_cast<int>(value);
}

bool TIniFile::WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), m_path.c_str()) != FALSE;
}

}  // namespace vcl
