#pragma once
// The framework's exception class: what the application object shows to the user.

#include <exception>
#include <string>

namespace vcl {

class Exception : public std::exception {
public:
  explicit Exception(std::wstring message);
  const std::wstring& Message() const { return m_message; }
  // The message in the system ANSI code page.
  const char* what() const noexcept override { return m_narrow.c_str(); }

private:
  std::wstring m_message;
  std::string m_narrow;
};

}  // namespace vcl
