/*
 * Converts text between the system ANSI code page and UTF-16, and writes numbers as hex digits.
 * Each conversion calls the system twice, first for the length and then for the text.
 */
#include "system/TextConv.h"

#include <windows.h>

#include <new>

namespace gs {

AnsiToUnicode::AnsiToUnicode(const char* text) {
  if (text == nullptr) return;
  // Flags 0: bytes the code page does not define become its replacement character instead of failing
  // the conversion, so only a missing buffer is an error.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // The length includes the terminator because the input length is given as -1.
  if (length > 0) m_buffer.reset(new (std::nothrow) wchar_t[length]);
  if (!m_buffer) throw static_cast<int32_t>(E_OUTOFMEMORY);
  m_length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, m_buffer.get(), length);
  // A failed second call leaves an empty string of length 1, so Get still returns terminated text.
  if (m_length <= 0) {
    m_buffer[0] = L'\0';
    m_length = 1;
  }
}

}  // namespace gs

std::wstring ToWideString(const std::string& text) {
  if (text.empty()) return std::wstring();
  gs::AnsiToUnicode wide(text.c_str());
  return std::wstring(wide.Get());
}

std::string ToAnsiString(const std::wstring& text) {
  if (text.empty()) return std::string();
  // With an explicit length no terminator is counted, so the string's size is exactly the text.
  const int wideLength = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<size_t>(length), '\0');
  const int written = ::WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, &out[0], length, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

void ToHexDigits(uint32_t value, char* buffer, int count) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Filled from the right: 0x1A3F with count 2 gives "3F", with count 6 "001A3F".
  for (int i = count - 1; i >= 0; --i) {
    buffer[i] = kDigits[value & 0xF];
    value >>= 4;
  }
}
