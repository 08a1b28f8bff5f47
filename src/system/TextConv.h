#pragma once
// Text conversion through the system ANSI code page.

#include <cstdint>
#include <memory>
#include <string>

namespace gs {

// Narrow-to-wide conversion; throws the 32-bit value E_OUTOFMEMORY when no buffer can be had.
class AnsiToUnicode {
public:
  explicit AnsiToUnicode(const char* text);
  AnsiToUnicode(const AnsiToUnicode&) = delete;
  AnsiToUnicode& operator=(const AnsiToUnicode&) = delete;
  // Null for a null input.
  const wchar_t* Get() const { return m_buffer.get(); }
  // In characters, the terminating zero included; 0 for a null input.
  int Length() const { return m_length; }

private:
  std::unique_ptr<wchar_t[]> m_buffer;
  int m_length = 0;
};

}  // namespace gs

std::wstring ToWideString(const std::string& text);
// Wide-to-narrow through the system ANSI code page (unrepresentable characters become its default).
std::string ToAnsiString(const std::wstring& text);
// Exactly count upper-case hex digits of the low part of value, most significant first, no terminator.
void ToHexDigits(uint32_t value, char* buffer, int count);
