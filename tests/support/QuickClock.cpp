#include "support/QuickClock.h"

#include <cstdio>

namespace orvotest {

void QuickClock::Sleep(DWORD ms) {
  m_requests.push_back({false, ms});
  Log("sleep", ms);
  ::Sleep(ms / m_divisor);
}

DWORD QuickClock::Wait(HANDLE handle, DWORD ms) {
  m_requests.push_back({true, ms});
  Log("wait", ms);
  return ::WaitForSingleObject(handle, ms == INFINITE ? INFINITE : ms / m_divisor);
}

std::vector<DWORD> QuickClock::Sleeps() const {
  std::vector<DWORD> out;
  for (const Request& r : m_requests) {
    if (!r.isWait) out.push_back(r.ms);
  }
  return out;
}

void QuickClock::Log(const char* what, DWORD ms) {
  if (m_logFile.empty()) return;
  FILE* f = _wfopen(m_logFile.c_str(), L"a");
  if (f == nullptr) return;
  std::fprintf(f, "%s %lu\n", what, static_cast<unsigned long>(ms));
  std::fclose(f);
}

}  // namespace orvotest
