#pragma once
// Read access to an INI file through the private-profile functions.

#include <string>

namespace vcl {

class TIniFile {
public:
  explicit TIniFile(const std::wstring& path) : m_path(path) {}
  const std::wstring& FileName() const { return m_path; }
  // def when the file, section or key is missing.
  std::wstring ReadString(const std::wstring& section, const std::wstring& key, const std::wstring& def) const;
  // Decimal, or hexadecimal with a "$" or "0x" prefix; def when missing or not a whole number in range.
  int ReadInteger(const std::wstring& section, const std::wstring& key, int def) const;
  [[nodiscard]] bool WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value);

private:
  std::wstring m_path;
};

}  // namespace vcl
