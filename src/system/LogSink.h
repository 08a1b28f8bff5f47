#pragma once
// Where the program's account of what it did goes: one line per event, for the administrator who reads
// it afterwards. Nothing is written unless the program installs a sink; code in any layer may log.

#include <string>

namespace rook {

class LogSink {
public:
  virtual ~LogSink() = default;
  // One event, without a line end. May be called from any thread; must never fail or block for long.
  virtual void Write(const std::wstring& line) = 0;
};

// Installs a sink (not owned) and returns the previous one; null sends the lines nowhere.
LogSink* SetLogSink(LogSink* sink);

// Both keep the thread's last system error as they found it.
void Log(const std::wstring& line);
// Narrow text in the system ANSI code page.
void Log(const std::string& line);

}  // namespace rook
