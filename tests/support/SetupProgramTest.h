#pragma once
// Fixture for tests of the whole setup program: a suite package of its own, the program's starts owned
// by the test, and a clean machine before and after (the tests of one program share a prefix).

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "support/DriverPackage.h"
#include "support/RunDriver.h"
#include "support/SuitePackage.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"

namespace orvotest {

class SetupProgramTest : public ::testing::Test {
protected:
  void SetUp() override { RemoveSuiteTraces(); }

  void TearDown() override {
    for (auto& run : m_runs) run->End();
    // The helper service lingers a moment after its last client; its files cannot go before it ends.
    WaitForNoProcess(L"KprtSvc.exe");
    m_package.reset();
    RemoveSuiteTraces();
  }

  SuitePackage& MakePackage(const SuitePackageOptions& options = {}) {
    m_package = std::make_unique<SuitePackage>(options);
    return *m_package;
  }
  SuitePackage& Package() { return *m_package; }

  // A start whose system dialogs the test answers itself, unless told to have them answered and recorded.
  SetupRun& NewRun(SetupRun::SystemBoxes boxes = SetupRun::SystemBoxes::kLeave) {
    m_runs.push_back(std::make_unique<SetupRun>(boxes));
    return *m_runs.back();
  }

  // Starts the package's program with args and waits for its main window.
  SetupRun& StartWindow(const std::string& args = "") { return StartWindowOf(m_package->SetupExe(), args); }
  SetupRun& StartWindowOf(const std::string& exe, const std::string& args) {
    SetupRun& run = NewRun();
    EXPECT_TRUE(run.Start(exe, args)) << exe;
    EXPECT_NE(run.WaitForMainWindow(), nullptr) << "no main window for " << exe << " " << args;
    return run;
  }

  // A silent install of every application of the package, then the restart marker it leaves removed so
  // the program may start again (as after a restart of Windows).
  void InstallSilently() {
    SetupRun& run = NewRun();
    ASSERT_TRUE(run.Start(m_package->SetupExe(), "-s -a"));
    ASSERT_EQ(run.WaitForExit(120000), 0);
    ASSERT_TRUE(::DeleteFileA((SuiteDataFolder() + "lock").c_str()));
  }

  // A text of the package's language file for language (e.g. L"English"); empty when missing.
  std::wstring Translation(const std::wstring& language, const wchar_t* key) const {
    const std::wstring file = Widen(m_package->Root()) + L"LangFiles\\" + language + L"\\" + language + L".ini";
    wchar_t text[4096] = {};
    ::GetPrivateProfileStringW(L"Translations", key, L"", text, 4096, file.c_str());
    return text;
  }
  std::wstring English(const wchar_t* key) const { return Translation(L"English", key); }

private:
  std::unique_ptr<SuitePackage> m_package;
  std::vector<std::unique_ptr<SetupRun>> m_runs;
};

}  // namespace orvotest
