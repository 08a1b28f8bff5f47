#pragma once
// INI reads: gs::IniAccessor (narrow, buffer that grows until the value fits, up to 64 KB) and the wide
// fixed-buffer read.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace gs {

class IniAccessor {
public:
  IniAccessor() = default;
  ~IniAccessor();
  IniAccessor(const IniAccessor&) = delete;
  IniAccessor& operator=(const IniAccessor&) = delete;

  // The file need not exist. Opening an open accessor is a programming error. Always true.
  bool Open(const std::string& path);
  // Flushes the system's cached copy of the file, then forgets it.
  void Close();
  bool IsOpen() const { return m_buffer != nullptr; }

  // A null section or key reads the list of names (as the profile functions do). Values and lists are
  // read whole up to 65535 characters and cut there.
  void ReadString(const char* section, const char* key, const char* def, std::string& out);
  int ReadInt(const char* section, const char* key, int def);

  uint32_t BufferSize() const { return m_size; }

private:
  std::string m_path;
  std::unique_ptr<char[]> m_buffer;
  uint32_t m_size = 0;
};

}  // namespace gs

// One wide profile read into 4096 characters: longer values are cut to 4095.
std::wstring ReadIniStringW(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                            const std::wstring& def);
