#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/AppCloser.h"
#include "support/QuickClock.h"
#include "support/SuiteAppProcess.h"
#include "support/TestUtil.h"
#include "system/Clock.h"

using orvotest::QuickClock;
using orvotest::ScopedClock;
using orvotest::SuiteAppProcess;

namespace {

// Records like QuickClock, but lets the real world catch up where a test needs a program to have acted:
// a pause lasts until the watched program has ended or the watched window is gone (at most the real
// pause), and a wait first sets the release event of a lingering program, then waits for real.
class GraceClock final : public rook::Clock {
public:
  void Watch(HANDLE process) { m_watched = process; }
  void WatchWindow(const char* className, const char* title) {
    m_className = className;
    m_title = title;
  }
  void ReleaseOnWait(HANDLE event) { m_release = event; }
  // A pause also ends early once this holds (at most the real length of the pause).
  void Until(std::function<bool()> done) { m_done = std::move(done); }
  const QuickClock& Recorded() const { return m_quick; }

  void Sleep(DWORD ms) override {
    m_quick.Sleep(ms);
    if (m_watched != nullptr) ::WaitForSingleObject(m_watched, ms);
    const DWORD start = ::GetTickCount();
    while (m_title != nullptr && ::FindWindowA(m_className, m_title) != nullptr && ::GetTickCount() - start < ms) {
      ::Sleep(5);
    }
    while (m_done && !m_done() && ::GetTickCount() - start < ms) ::Sleep(5);
  }
  DWORD Wait(HANDLE handle, DWORD ms) override {
    if (m_release != nullptr) ::SetEvent(m_release);
    const DWORD result = m_quick.Wait(handle, ms);
    return result == WAIT_TIMEOUT ? ::WaitForSingleObject(handle, ms) : result;
  }

private:
  QuickClock m_quick;
  HANDLE m_watched = nullptr;
  const char* m_className = nullptr;
  const char* m_title = nullptr;
  HANDLE m_release = nullptr;
  std::function<bool()> m_done;
};

std::vector<DWORD> Waits(const QuickClock& clock) {
  std::vector<DWORD> out;
  for (const QuickClock::Request& r : clock.Requests()) {
    if (r.isWait) out.push_back(r.ms);
  }
  return out;
}

class AppCloserTest : public ::testing::Test {
protected:
  // The substitute as installed: a copy in the suite's install folder.
  std::string Exe(const char* name) const {
    std::string installed = Install() + name;
    if (!orvotest::FileExists(installed)) {
      EXPECT_TRUE(orvotest::CopyFileTo(orvotest::BinDir() + name, installed));
    }
    return installed;
  }
  const std::string& Install() const { return m_install.Path(); }

  // Starts a substitute and waits until it is fully up (its window exists, or its start is recorded).
  void StartWithWindow(SuiteAppProcess& app, const char* exe, const std::string& args, const char* className,
                       const char* title) {
    ASSERT_TRUE(app.Start(Exe(exe), args)) << exe << " error " << ::GetLastError();
    ASSERT_TRUE(orvotest::WaitForTopWindow(className, title)) << title;
  }
  void StartWithoutWindow(SuiteAppProcess& app, const char* exe, const std::string& args) {
    ASSERT_TRUE(app.Start(Exe(exe), "/nowindow " + args)) << exe << " error " << ::GetLastError();
    ASSERT_TRUE(orvotest::WaitForLineContaining(m_log, std::string(exe) + "|")) << exe;
  }
  bool LogHas(const std::string& text) const {
    for (const std::string& line : orvotest::ReadLines(m_log)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  orvotest::TempDir m_temp;
  orvotest::TempDir m_install;
  std::string m_log = m_temp.Path() + "tools.log";
  orvotest::ScopedEnvVar m_logVar{"ORVO_TOOL_LOG", m_log};
};

TEST_F(AppCloserTest, NothingRunningSucceedsWithoutPausing) {
  QuickClock clock;
  ScopedClock scope(&clock);
  EXPECT_TRUE(CloseRunningApps(Install()));
  EXPECT_TRUE(clock.Requests().empty());
}

struct CloseCase {
  const char* exe;
  const char* args;
  const char* title;
  UINT message;
};

// Each window gets its own message and one 3 s grace period, after which the program has closed itself.
TEST_F(AppCloserTest, PostsEachSuiteWindowItsMessageAndPausesOnce) {
  const CloseCase cases[] = {
      {"OrvoSuite3.exe", "", "OrvoSuiteIIIKeystone", WM_USER + 1},
      {"WattlineShortcut.exe", "", "WattlineShortCut", WM_USER + 1001},
      {"SuiteWindow.exe", "/title=Splash", "Splash", WM_USER + 1000},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.exe);
    SuiteAppProcess app;
    StartWithWindow(app, c.exe, c.args, "TMainForm", c.title);
    GraceClock clock;
    clock.Watch(app.Handle());
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
    EXPECT_EQ(std::vector<DWORD>{3000}, clock.Recorded().Sleeps());
    EXPECT_EQ(0, app.WaitForExit(20000)) << "closed itself, not terminated";
    EXPECT_TRUE(LogHas("message " + std::to_string(c.message)));
  }
}

// A program that ignores its message is terminated through its window, and the run may go on.
TEST_F(AppCloserTest, TerminatesProgramsIgnoringTheirMessage) {
  const CloseCase cases[] = {
      {"OrvoSuite3.exe", "/ignore", "OrvoSuiteIIIKeystone", WM_USER + 1},
      {"SuiteWindow.exe", "/ignore /title=Splash", "Splash", WM_USER + 1000},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.exe);
    SuiteAppProcess app;
    StartWithWindow(app, c.exe, c.args, "TMainForm", c.title);
    GraceClock clock;
    // The grace period lasts until the program has taken its message, as the real 3 s would allow.
    const std::string received = "message " + std::to_string(c.message);
    clock.Until([&] { return LogHas(received); });
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
    EXPECT_EQ(std::vector<DWORD>{3000}, clock.Recorded().Sleeps());
    EXPECT_EQ(9, app.WaitForExit(20000));
    EXPECT_TRUE(LogHas("message " + std::to_string(c.message)));
  }
}

struct WindowCase {
  const char* className;
  const char* title;
};

// Windows that get no message are terminated at once, without a pause.
TEST_F(AppCloserTest, TerminatesTheOtherSuiteWindowsWithoutPausing) {
  const WindowCase cases[] = {
      {"TMainForm", "TriloAwayMode"},
      {"Qt5QWindowToolSaveBits", "ReZiderIro"},
      {"AnyClass", "CoolantHelper"},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.title);
    SuiteAppProcess app;
    StartWithWindow(app, "SuiteWindow.exe", std::string("/class=") + c.className + " /title=" + c.title, c.className,
                    c.title);
    QuickClock clock;
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_EQ(9, app.WaitForExit(20000));
  }
}

// A window of another program that happens to carry a suite window's title (an Explorer window on a folder
// named so, any program's splash screen) is no reason to end that program.
TEST_F(AppCloserTest, ProgramsOutsideTheInstallFolderAreNeverTerminated) {
  const WindowCase cases[] = {
      {"CabinetWClass", "CoolantHelper"},
      {"TMainForm", "Splash"},
      {"TMainForm", "TriloAwayMode"},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.title);
    SuiteAppProcess app;
    ASSERT_TRUE(app.Start(orvotest::BinDir() + "SuiteWindow.exe",
                          std::string("/ignore /class=") + c.className + " /title=" + c.title));
    ASSERT_TRUE(orvotest::WaitForTopWindow(c.className, c.title)) << c.title;
    QuickClock clock;
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
    EXPECT_EQ(-1, app.WaitForExit(500)) << "terminated";
  }
}

// A program named like the main or the shortcut program that does not lie below the install folder (any
// user may start one) neither fails the run nor makes it wait.
TEST_F(AppCloserTest, ProgramsNamedLikeTheSuitesElsewhereDoNotStopTheRun) {
  for (const char* exe : {"OrvoSuite3.exe", "WattlineShortcut.exe"}) {
    SCOPED_TRACE(exe);
    orvotest::TempDir elsewhere;
    ASSERT_TRUE(orvotest::CopyFileTo(orvotest::BinDir() + exe, elsewhere.Path() + exe));
    SuiteAppProcess app;
    ASSERT_TRUE(app.Start(elsewhere.Path() + exe, "/nowindow /linger=60000"));
    ASSERT_TRUE(orvotest::WaitForLineContaining(m_log, std::string(exe) + "|"));
    QuickClock clock;
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
    EXPECT_TRUE(Waits(clock).empty());
    EXPECT_TRUE(app.IsRunning());
    app.Terminate();
  }
}

TEST_F(AppCloserTest, TerminateByWindowReportsWhetherItEndedAProcess) {
  EXPECT_FALSE(TerminateByWindow("TMainForm", "NoSuchSuiteWindow", Install()));

  SuiteAppProcess app;
  StartWithWindow(app, "SuiteWindow.exe", "/class=HelperClass /title=CoolantHelper", "HelperClass", "CoolantHelper");
  // Without an install folder to compare with (none, a relative one, a drive root), every program would
  // count as the suite's.
  for (const char* folder : {"", "Orvo Suite III\\", "\\"}) {
    EXPECT_FALSE(TerminateByWindow("", "CoolantHelper", folder)) << folder;
  }
  EXPECT_EQ(-1, app.WaitForExit(0));
  // The empty class name matches a window of any class; the folder is compared without case.
  std::wstring upper = orvotest::Widen(Install());
  ::CharUpperW(&upper[0]);
  EXPECT_TRUE(TerminateByWindow("", "CoolantHelper", orvotest::Narrow(upper)));
  EXPECT_EQ(9, app.WaitForExit(20000));
}

TEST_F(AppCloserTest, FailsWhenMainProgramOutlivesTheWait) {
  SuiteAppProcess app;
  StartWithoutWindow(app, "OrvoSuite3.exe", "/linger=60000");
  QuickClock clock;
  ScopedClock scope(&clock);
  EXPECT_FALSE(CloseRunningApps(Install()));
  EXPECT_EQ(std::vector<DWORD>{10000}, Waits(clock));
  EXPECT_TRUE(app.IsRunning());
}

TEST_F(AppCloserTest, SucceedsWhenMainProgramEndsWithinTheWait) {
  const std::string releaseName = "OrvoCloserRelease" + std::to_string(::GetCurrentProcessId());
  HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
  ASSERT_NE(nullptr, release);
  SuiteAppProcess app;
  StartWithoutWindow(app, "OrvoSuite3.exe", "/linger=60000 /until=" + releaseName);
  GraceClock clock;
  clock.ReleaseOnWait(release);
  {
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
  }
  EXPECT_EQ(std::vector<DWORD>{10000}, Waits(clock.Recorded()));
  EXPECT_EQ(0, app.WaitForExit(20000));
  ::CloseHandle(release);
}

// The main window closes on its message, but the program needs longer than the pause to finish.
TEST_F(AppCloserTest, WaitsForMainProgramStillEndingAfterItsWindowClosed) {
  const std::string releaseName = "OrvoCloserLinger" + std::to_string(::GetCurrentProcessId());
  HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
  ASSERT_NE(nullptr, release);
  SuiteAppProcess app;
  StartWithWindow(app, "OrvoSuite3.exe", "/linger=60000 /until=" + releaseName, "TMainForm", "OrvoSuiteIIIKeystone");
  GraceClock clock;
  clock.WatchWindow("TMainForm", "OrvoSuiteIIIKeystone");
  clock.ReleaseOnWait(release);
  {
    ScopedClock scope(&clock);
    EXPECT_TRUE(CloseRunningApps(Install()));
  }
  EXPECT_EQ(std::vector<DWORD>{3000}, clock.Recorded().Sleeps());
  EXPECT_EQ(std::vector<DWORD>{10000}, Waits(clock.Recorded()));
  EXPECT_EQ(0, app.WaitForExit(20000)) << "ended by itself, not terminated";
  ::CloseHandle(release);
}

TEST_F(AppCloserTest, FailsAtOnceWhileShortcutProgramRuns) {
  SuiteAppProcess app;
  StartWithoutWindow(app, "WattlineShortcut.exe", "/linger=60000");
  QuickClock clock;
  ScopedClock scope(&clock);
  EXPECT_FALSE(CloseRunningApps(Install()));
  EXPECT_TRUE(clock.Requests().empty());
  EXPECT_TRUE(app.IsRunning());
}

}  // namespace
