#pragma once
// A log written as it goes: a UTF-8 text file, one line per event, each line led by the local time to the
// millisecond and the id of the thread that wrote it. A file that cannot be created or written costs nothing: the lines
// are dropped.

#include <windows.h>

#include <mutex>
#include <string>

#include "system/LogSink.h"
#include "system/UniqueHandle.h"

namespace rook {

class LogFile : public LogSink {
public:
  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Creates a new file <folder><prefix><yyyyMMddHHmmss of now>.log in folder (ending in a backslash); when
  // that name is taken, "_2", "_3"... go before the extension. An existing file is never opened. False when
  // no file could be made; the log then drops every line.
  [[nodiscard]] bool Create(const std::wstring& folder, const std::wstring& prefix, const SYSTEMTIME& now);
  // Creates (or empties) the file at path, a full path, making its missing folders first with rules only
  // administrators may change; a link at the name, a folder or a file with a second name is refused (as
  // CreatePlainFile does). False when no file could be made; the log then drops every line.
  [[nodiscard]] bool CreateAt(const std::wstring& path);
  // The file's full path; empty when none was made.
  const std::wstring& Path() const { return m_path; }

  // "yyyy-MM-dd HH:mm:ss.fff [<thread id>] <line>" and a line end. After a failed write the file is given up.
  void Write(const std::wstring& line) override;

private:
  // Takes file as the log and starts it with the byte-order mark; false (and no log) when that fails.
  bool Adopt(ScopedHandle file, const std::wstring& path);

  std::mutex m_lock;
  ScopedHandle m_file;
  std::wstring m_path;
};

// The name part of a log file's name for this moment: yyyyMMddHHmmss.
std::wstring LogFileStamp(const SYSTEMTIME& time);
// The stamp that leads a line: yyyy-MM-dd HH:mm:ss.fff.
std::wstring LogLineStamp(const SYSTEMTIME& time);

}  // namespace rook
