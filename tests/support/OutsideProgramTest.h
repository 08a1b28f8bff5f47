#pragma once
// Fixture for tests that start outside programs (the driver installers, the helper service): records the
// failed starts RunProgram reports, installs a quick clock, puts the current folder back (RunProgram
// changes it, and a current folder could not be removed), and keeps COM initialised and the helper
// service unregistered around each test.

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/ProgramRunner.h"
#include "support/DriverPackage.h"
#include "support/QuickClock.h"
#include "support/TestUtil.h"

namespace orvotest {

class OutsideProgramTest : public ::testing::Test {
protected:
  struct StartFailure {
    std::wstring path;
    DWORD error;
  };

  void SetUp() override {
    Failures().clear();
    m_oldHandler = SetStartFailureHandler(&RecordFailure);
    m_cwd = CurrentFolder();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RemoveHelperServiceRegistration();
  }
  void TearDown() override {
    ::SetCurrentDirectoryA(m_cwd.c_str());
    SetStartFailureHandler(m_oldHandler);
    RemoveHelperServiceRegistration();
    ::CoUninitialize();
  }

  // The failed starts reported so far, in order.
  static std::vector<StartFailure>& Failures() {
    static std::vector<StartFailure> failures;
    return failures;
  }
  static std::string CurrentFolder() {
    char cwd[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, cwd);
    return cwd;
  }
  static std::string NoSlash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
  }

  QuickClock m_clock;
  ScopedClock m_scope{&m_clock};
  ScopedToolLog m_log;

private:
  static void RecordFailure(const std::wstring& path, DWORD error) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    Failures().push_back({path, error});
  }

  StartFailureHandler m_oldHandler = nullptr;
  std::string m_cwd;
};

}  // namespace orvotest
