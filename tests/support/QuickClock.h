#pragma once
// A clock for tests: every pause and time limit is divided by a factor (INFINITE stays INFINITE), and
// every request is recorded, in order, for the test to read. The program calls it from several threads at
// once (the start-up's driver installers and the window thread waiting for them), so the record is locked.

#include <mutex>
#include <string>
#include <vector>

#include "system/Clock.h"

namespace orvotest {

class QuickClock final : public rook::Clock {
public:
  explicit QuickClock(DWORD divisor = 1000) : m_divisor(divisor) {}
  void Sleep(DWORD ms) override;
  DWORD Wait(HANDLE handle, DWORD ms) override;

  struct Request {
    bool isWait;  // Wait (true) or Sleep (false)
    DWORD ms;     // as asked, before scaling
  };
  std::vector<Request> Requests() const;
  void Clear();
  // The Sleep requests alone, as asked.
  std::vector<DWORD> Sleeps() const;

  // Appends every request as a line ("sleep 1000" / "wait 180000") to this file (for other processes).
  void SetLogFile(const std::wstring& path) { m_logFile = path; }

private:
  void Record(bool isWait, DWORD ms);
  void Log(const char* what, DWORD ms);

  DWORD m_divisor;
  mutable std::mutex m_lock;
  std::vector<Request> m_requests;
  std::wstring m_logFile;
};

// Installs a clock for the scope of a test and restores the previous one.
class ScopedClock {
public:
  explicit ScopedClock(rook::Clock* clock) : m_old(rook::SetClock(clock)) {}
  ~ScopedClock() { rook::SetClock(m_old); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  rook::Clock* m_old;
};

}  // namespace orvotest
