#include "system/LogSink.h"

#include <windows.h>

#include <atomic>

#include "system/TextConv.h"

namespace rook {
namespace {

std::atomic<LogSink*> g_sink{nullptr};

}  // namespace

LogSink* SetLogSink(LogSink* sink) { return g_sink.exchange(sink); }

void Log(const std::wstring& line) {
  LogSink* sink = g_sink.load();
  if (sink == nullptr) return;
  // Logging changes nothing the program goes on to read: callers report the last error after it.
  const DWORD lastError = ::GetLastError();
  sink->Write(line);
  ::SetLastError(lastError);
}

void Log(const std::string& line) {
  LogSink* sink = g_sink.load();
  if (sink == nullptr) return;
  const DWORD lastError = ::GetLastError();
  try {
    sink->Write(ToWideString(line));
  } catch (...) {
    // Out of memory for the conversion: the line is lost, the program goes on.
  }
  ::SetLastError(lastError);
}

}  // namespace rook
