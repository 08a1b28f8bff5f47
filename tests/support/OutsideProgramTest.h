#pragma once
// Fixture for tests that start outside programs (the driver installers, the helper service): records the
// message boxes a failed start shows instead of showing them, installs a quick clock, puts the current
// folder back (RunProgram changes it, and a current folder could not be removed), and keeps COM
// initialised and the helper service unregistered around each test.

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
  struct Box {
    std::string text, caption;
    UINT type;
  };

  void SetUp() override {
    Boxes().clear();
    m_oldBox = g_pfnMessageBox;
    g_pfnMessageBox = &RecordBox;
    m_cwd = CurrentFolder();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RemoveHelperServiceRegistration();
  }
  void TearDown() override {
    ::SetCurrentDirectoryA(m_cwd.c_str());
    g_pfnMessageBox = m_oldBox;
    RemoveHelperServiceRegistration();
    ::CoUninitialize();
  }

  // The boxes shown so far, in order.
  static std::vector<Box>& Boxes() {
    static std::vector<Box> boxes;
    return boxes;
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
  static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    Boxes().push_back({text, caption, type});
    return IDOK;
  }

  MessageBoxProc m_oldBox = nullptr;
  std::string m_cwd;
};

}  // namespace orvotest
