#include "support/QuickClock.h"

#include <cstdio>

namespace orvotest {

void QuickClock::Sleep(DWORD ms) {
  Record(false, ms);
  ::Sleep(ms / m_divisor);
}

DWORD QuickClock::Wait(HANDLE handle, DWORD ms) {
  Record(true, ms);
  // As the system clock waits: a window thread answers what is sent to it meanwhile.
  return rook::WaitAnswering(handle, ms == INFINITE ? INFINITE : ms / m_divisor);
}

std::vector<QuickClock::Request> QuickClock::Requests() const {
  const std::lock_guard<std::mutex> hold(m_lock);
  return m_requests;
}

void QuickClock::Clear() {
  const std::lock_guard<std::mutex> hold(m_lock);
  m_requests.clear();
}

std::vector<DWORD> QuickClock::Sleeps() const {
  std::vector<DWORD> out;
  for (const Request& r : Requests()) {
    if (!r.isWait) out.push_back(r.ms);
  }
  return out;
}

// Recorded and logged under the lock: the log's lines keep the record's order.
void QuickClock::Record(bool isWait, DWORD ms) {
  const std::lock_guard<std::mutex> hold(m_lock);
  m_requests.push_back({isWait, ms});
  Log(isWait ? "wait" : "sleep", ms);
}

void QuickClock::Log(const char* what, DWORD ms) {
  if (m_logFile.empty()) return;
  FILE* f = _wfopen(m_logFile.c_str(), L"a");
  if (f == nullptr) return;
  std::fprintf(f, "%s %lu\n", what, static_cast<unsigned long>(ms));
  std::fclose(f);
}

}  // namespace orvotest
