// The first start after an earlier version: its data folder took the common application data folder's
// rules (others may add entries), so it is moved aside whole; what its runs left must not be lost with it.
// A restart it asked for is still pending, the installed-programs entry and the uninstall shortcut, which
// name the data folder's Setup.exe, start a checked uninstaller again, and nothing put in the old folder
// is ever run.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>

#include <cctype>

#include "engine/RegUnInstall.h"
#include "engine/SuiteKeys.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"
#include "support/WindowDriver.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;

// Gives everyone the right to add entries, the one part of the common application data folder's rules
// (users may add files and folders) that Wine keeps (in the Unix mode bits); false when none shows.
bool LetEveryoneAddEntries(const std::string& folder) {
  return GrantEveryoneEverything(folder, false) && EveryoneMayAddEntries(folder);
}

std::string ToLower(std::string s) {
  for (char& c : s) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  return s;
}

void SetEntryValue(HKEY key, const char* name, const std::string& value) {
  ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

class Upgrade : public SetupProgramTest {
protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    ::CoInitialize(nullptr);
  }
  void TearDown() override {
    ::CoUninitialize();
    SetupProgramTest::TearDown();
  }

  // The machine as the earlier version left it after an install of the suite: the applications and the
  // shortcuts as its run made them, its entry with the five values it wrote, and its data folder (the copy
  // of its package, the setups' log) with the rules it took from the common application data folder, in
  // which someone put a program and a library of their own beside the uninstaller. With restartPending its
  // empty marker is there, its deletion at the restart scheduled, as the earlier version left it.
  void MakeEarlierVersion(bool restartPending) {
    MakeSuitePackage();
    InstallSilently();
    EndProcessesBelow(Package().Root(), 5000);
    m_data = SuiteDataFolder();
    const std::string vendor = m_data.substr(0, m_data.size() - std::string("Orvo Suite III\\").size() - 1);
    // The earlier version's copy of its package, told apart by its version.
    ASSERT_TRUE(WriteTextFile(m_data + "version.ini", "[common]\r\nversion=3.00.11\r\n"));
    ASSERT_TRUE(WriteTextFile(m_data + "install.log", "what the earlier setups logged\r\n"));
    // Planted: a library named as one the uninstaller imports, and a helper program it starts at every start.
    ASSERT_TRUE(CopyFileTo(BinDir() + "OrvoCanary.dll", m_data + "version.dll"));
    ASSERT_TRUE(CopyFileTo(BinDir() + "OrvoCanary.dll", m_data + "DrvResource\\version.dll"));
    if (!LetEveryoneAddEntries(vendor) || !LetEveryoneAddEntries(m_data)) {
      GTEST_SKIP() << "this file system keeps no rule that lets others add entries";
    }
    HKEY key = nullptr;
    const std::string entry = CRegUnInstall::CurrentEntryKey();
    RegDeleteTree(entry);
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, entry.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                               &key, nullptr));
    SetEntryValue(key, "DisplayName", "Orvo Suite 3");
    SetEntryValue(key, "UninstallString", "\"" + m_data + "Setup.exe\" -u");
    SetEntryValue(key, "DisplayIcon", m_data + "Setup.ico");
    SetEntryValue(key, "Publisher", "Vintrex Computer Inc.");
    SetEntryValue(key, "DisplayVersion", "3.00.11");
    ::RegCloseKey(key);
    if (restartPending) {
      ASSERT_TRUE(WriteTextFile(m_data + "lock", ""));
      ASSERT_TRUE(::MoveFileExA((m_data + "lock").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    }
    m_installs = SetupsRun().size();
  }

  // Nothing ran from the folder moved aside, and nothing planted there was loaded.
  void ExpectNothingRunFromTheOldFolder() const {
    for (const ScopedToolLog::Start& start : m_log.Starts()) {
      EXPECT_EQ(std::string::npos, ToLower(start.commandLine + "|" + start.folder).find(".moved"))
          << start.exe << " " << start.commandLine;
    }
    // The canary records under its own file name.
    EXPECT_TRUE(m_log.Notes("version.dll").empty()) << "a planted library was loaded";
  }

  // The new copy stands where the entry and the shortcut point, checked: this package's, not the earlier.
  void ExpectTheNewUninstallerInPlace() const {
    EXPECT_TRUE(FileExists(m_data + "Setup.exe"));
    EXPECT_EQ("3.00.12", IniRead(m_data + "version.ini", "common", "version"));
    EXPECT_FALSE(FileExists(m_data + "version.dll"));
    EXPECT_FALSE(FileExists(m_data + "DrvResource\\version.dll"));
    const std::string aside = m_data.substr(0, m_data.size() - 1) + ".moved1\\";
    EXPECT_EQ("3.00.11", IniRead(aside + "version.ini", "common", "version")) << "the earlier folder, moved aside";
    EXPECT_EQ("what the earlier setups logged\r\n", ReadTextFile(m_data + "install.log"));
  }

  static std::string IniRead(const std::string& file, const char* section, const char* key) {
    char value[64] = {};
    ::GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
  }

  std::vector<std::string> UninstallsRun() const {
    const std::vector<std::string> all = SetupsRun();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(m_installs), all.end());
  }

  std::string m_data;
  size_t m_installs = 0;
};

const std::vector<std::string> kEverythingRemoved = {"-Alpha", "-Beta", "-Gamma+removeall", "-Keystone"};

}  // namespace

// The restart the earlier version asked for is honoured: the start is refused until Windows has restarted.
// Meanwhile the entry's command starts this version's checked copy, which after the restart removes the
// suite.
TEST_F(Upgrade, APendingRestartIsHonouredAndTheEntryStartsACheckedUninstaller) {
  MakeEarlierVersion(true);
  if (IsSkipped() || HasFatalFailure()) return;
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s -a"));
    EXPECT_EQ(3017, run.WaitForExit(kRunMs));
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has("Restart marker of the moved folder honoured")) << log.All();
    EXPECT_TRUE(log.Has("Pending restart: the marker ")) << log.All();
  }
  EXPECT_EQ(m_installs, SetupsRun().size()) << "nothing installed before the restart";
  ExpectTheNewUninstallerInPlace();
  EXPECT_EQ("\"" + m_data + "Setup.exe\" -u", RegReadString(CRegUnInstall::CurrentEntryKey(), "UninstallString"));

  EndProcessesBelow(Package().Root(), 5000);
  ASSERT_TRUE(SimulateRestart());
  EXPECT_FALSE(FileExists(m_data + "lock")) << "the restart took the marker";
  {
    // The entry's command, run without a window.
    SetupRun run;
    ASSERT_TRUE(run.Start(m_data + "Setup.exe", "-u -s"));
    EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  }
  EXPECT_EQ(kEverythingRemoved, UninstallsRun());
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  ExpectNothingRunFromTheOldFolder();
}

// Without a pending restart the first start goes on as usual (here: nothing to do), and the uninstall
// shortcut as the earlier version made it starts this version's copy, which lists what is installed.
TEST_F(Upgrade, TheUninstallShortcutStartsTheCheckedUninstaller) {
  MakeEarlierVersion(false);
  if (IsSkipped() || HasFatalFailure()) return;
  {
    SetupRun run;
    ASSERT_TRUE(run.Start(Package().SetupExe(), "-s"));
    EXPECT_EQ(0, run.WaitForExit(kRunMs));
    const RunLogFile log = FindRunLog(run.Pid());
    EXPECT_TRUE(log.Has("Uninstaller copy made: ")) << log.All();
  }
  ExpectTheNewUninstallerInPlace();
  EXPECT_FALSE(FileExists(m_data + "lock"));

  ShortcutInfo link;
  ASSERT_TRUE(ReadShortcut(SuiteShortcutFolder() + "Uninstall Orvo Suite 3.lnk", link));
  EXPECT_EQ(ToLower(m_data + "Setup.exe"), ToLower(link.path));
  EXPECT_EQ("-u", link.arguments);
  SetupRun& run = StartWindowOf(link.path, link.arguments);
  HWND form = run.Main();
  ASSERT_NE(nullptr, form) << run.Describe();
  EXPECT_EQ(L"Uninstall", WindowText(FindChildById(form, ctlid::kInstall)));
  EXPECT_EQ(3, RemoteListView(FindChildById(form, ctlid::kAppList)).ItemCount());
  run.End();
  ExpectNothingRunFromTheOldFolder();
}
