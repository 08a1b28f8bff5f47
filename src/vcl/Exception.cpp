/*
 * Converts the message once in the constructor, so what() only hands out a stored pointer.
 */
#include "vcl/Exception.h"

#include <windows.h>

namespace vcl {

Exception::Exception(std::wstring message) : m_message(std::move(message)) {
  if (m_message.empty()) return;
  // This call only measures; the explicit size keeps the terminator out of len.
  const int len = ::WideCharToMultiByte(CP_ACP, 0, m_message.c_str(), static_cast<int>(m_message.size()), nullptr, 0,
                                        nullptr, nullptr);
  if (len <= 0) return;
  m_narrow.resize(static_cast<size_t>(len));
  ::WideCharToMultiByte(CP_ACP, 0, m_message.c_str(), static_cast<int>(m_message.size()), &m_narrow[0], len, nullptr,
                        nullptr);
}

}  // namespace vcl
