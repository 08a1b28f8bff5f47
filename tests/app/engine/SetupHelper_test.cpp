#include <gtest/gtest.h>
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/RegUnInstall.h"
#include "engine/SetupHelper.h"
#include "engine/Shortcut.h"
#include "engine/SuiteKeys.h"
#include "support/QuickClock.h"
#include "support/SuiteAppProcess.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"
#include "system/UniqueHandle.h"

using namespace orvotest;

namespace {

std::string ProgramsVendorFolder() {
  char base[MAX_PATH] = {};
  ::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_PROGRAMS, FALSE);
  return std::string(base) + "\\VINTRAL";
}

// True once nothing holds the file any more: a program's image stays held for a moment after its end is
// signalled, and a restart that comes in that moment cannot delete it.
bool NothingHolds(const std::string& file) {
  HANDLE handle = ::CreateFileA(file.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  ::CloseHandle(handle);
  return true;
}

// The names of the folders and files in folder (ending in a backslash), sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(find, &data));
  ::FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// A small package: the setup program, its icon and a sub-folder tree.
class SetupHelperTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_package = m_temp.Path() + "Orvo package\\";
    MakeFolders(m_package + "LangFiles\\English\\");
    MakeFolders(m_package + "Keystone\\AppSetup\\");
    WriteTextFile(m_package + "Setup.exe", "setup program");
    WriteTextFile(m_package + "Setup.ico", "icon");
    WriteTextFile(m_package + "LangFiles\\English\\English.ini", "[Lang]\r\n");
    WriteTextFile(m_package + "Keystone\\AppSetup\\AppSetup.ini", "[Setup]\r\n");
    Clean();
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    RemoveTree(ProgramsVendorFolder());
    RegDeleteTree(CRegUnInstall::CurrentEntryKey());
    RegDeleteTree(suite::kSuiteKey);
    char base[MAX_PATH] = {};
    ::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_APPDATA, FALSE);
    RemoveTree(std::string(base) + "\\VINTRAL");
  }

  QuickClock m_clock;
  ScopedClock m_scope{&m_clock};
  TempDir m_temp;
  std::string m_package;
  const std::string m_install = "C:\\Program Files\\VINTRAL\\Orvo Suite III\\";
};

}  // namespace

TEST_F(SetupHelperTest, InstallCompleteLeavesUninstallerShortcutsAndEntry) {
  const std::string data = GetCommonDataFolder();
  CSetupHelper helper(m_package, "3.00.12");
  EXPECT_TRUE(helper.InstallComplete(m_install, data));

  EXPECT_EQ("setup program", ReadTextFile(data + "Setup.exe"));
  EXPECT_EQ("icon", ReadTextFile(data + "Setup.ico"));
  EXPECT_EQ("[Lang]\r\n", ReadTextFile(data + "LangFiles\\English\\English.ini"));
  EXPECT_EQ("[Setup]\r\n", ReadTextFile(data + "Keystone\\AppSetup\\AppSetup.ini"));
  const std::string links = CShortCut::GetShortcutFolder();
  EXPECT_TRUE(FileExists(links + "Orvo Suite 3.lnk"));
  EXPECT_TRUE(FileExists(links + "Uninstall Orvo Suite 3.lnk"));
  EXPECT_EQ("\"" + data + "Setup.exe\" -u", RegReadString(CRegUnInstall::CurrentEntryKey(), "UninstallString"));
  EXPECT_EQ("3.00.12", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayVersion"));
}

// The elevated uninstaller runs from the data folder: whatever someone put there before the install,
// a library beside the program above all, is gone after it; what the run itself left there stays.
TEST_F(SetupHelperTest, InstallCompleteLeavesNothingPlantedBeforeIt) {
  const std::string data = GetCommonDataFolder();
  MakeFolders(data + "LangFiles\\");
  WriteTextFile(data + "Setup.exe", "old setup program");
  WriteTextFile(data + "version.dll", "planted");
  WriteTextFile(data + "LangFiles\\version.dll", "planted");
  WriteTextFile(data + "lock", "");
  WriteTextFile(data + "install.log", "the setups' log");
  CSetupHelper helper(m_package, "3.00.12");
  EXPECT_TRUE(helper.InstallComplete(m_install, data));

  EXPECT_EQ("setup program", ReadTextFile(data + "Setup.exe"));
  EXPECT_EQ("[Lang]\r\n", ReadTextFile(data + "LangFiles\\English\\English.ini"));
  EXPECT_FALSE(FileExists(data + "version.dll"));
  EXPECT_FALSE(FileExists(data + "LangFiles\\version.dll"));
  EXPECT_TRUE(FileExists(data + "lock"));
  EXPECT_EQ("the setups' log", ReadTextFile(data + "install.log"));
  // Nothing of the building is left beside it.
  EXPECT_EQ(std::vector<std::string>{"Orvo Suite III"}, FolderNames(data + "..\\"));
}

// The uninstaller copy is made from the package folder named in full: one the ANSI code page cannot spell
// is copied as any other.
TEST_F(SetupHelperTest, TheUninstallerCopyComesFromAPackageFolderOfAnyName) {
  const std::wstring wide = Widen(m_temp.Path()) + L"\u041F\u0430\u043A\u0435\u0442\\";
  std::wstring from = Widen(m_package);
  from.pop_back();
  std::wstring to = wide;
  to.pop_back();
  ASSERT_TRUE(::MoveFileExW(from.c_str(), to.c_str(), 0));
  const std::string data = GetCommonDataFolder();
  CSetupHelper helper(wide, "3.00.12");
  (void)helper.InstallComplete(m_install, data);
  ::MoveFileExW(to.c_str(), from.c_str(), 0);  // the fixture removes what it made
  EXPECT_EQ("setup program", ReadTextFile(data + "Setup.exe"));
  EXPECT_EQ("[Lang]\r\n", ReadTextFile(data + "LangFiles\\English\\English.ini"));
}

// A run file that is a second name of another file (a hard link someone made while the folder was open to
// them) is not carried into the new folder: the setups would write their log into that other file.
TEST_F(SetupHelperTest, InstallCompleteCarriesNoHardLinkedRunFile) {
  const std::string data = GetCommonDataFolder();
  const std::string victim = m_temp.Path() + "system file.txt";
  WriteTextFile(victim, "not the suite's");
  if (!::CreateHardLinkA((data + "install.log").c_str(), victim.c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links (" << ::GetLastError() << ")";
  }
  CSetupHelper helper(m_package, "3.00.12");
  (void)helper.InstallComplete(m_install, data);

  HANDLE log = ::CreateFileA((data + "install.log").c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info = {};
    ASSERT_TRUE(::GetFileInformationByHandle(log, &info));
    ::CloseHandle(log);
    EXPECT_EQ(1u, info.nNumberOfLinks) << "the hard link was carried into the new folder";
  }
  EXPECT_EQ("not the suite's", ReadTextFile(victim));
}

// A copy that cannot be made, or not whole, leaves the previous uninstaller as it was, whole, nothing beside
// it, and no shortcut or entry that would point at an uninstaller that is not there.
TEST_F(SetupHelperTest, InstallCompleteRegistersNothingWhenTheCopyFails) {
  const std::string data = GetCommonDataFolder();
  {
    CSetupHelper helper(m_temp.Path() + "no such package\\", "3.00.12");
    EXPECT_FALSE(helper.InstallComplete(m_install, data));
  }
  EXPECT_FALSE(FileExists(data + "Setup.exe"));
  EXPECT_FALSE(FileExists(CShortCut::GetShortcutFolder() + "Uninstall Orvo Suite 3.lnk"));
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));

  WriteTextFile(data + "Setup.exe", "previous setup program");
  WriteTextFile(data + "Setup.ico", "previous icon");
  // The package's setup program in use by someone who lets nobody read it.
  rook::ScopedHandle held(::CreateFileA((m_package + "Setup.exe").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  for (const std::string& package : {m_temp.Path() + "no such package\\", m_package}) {
    SCOPED_TRACE(package);
    CSetupHelper helper(package, "3.00.12");
    EXPECT_FALSE(helper.InstallComplete(m_install, data));
    EXPECT_EQ("previous setup program", ReadTextFile(data + "Setup.exe"));
    EXPECT_EQ("previous icon", ReadTextFile(data + "Setup.ico"));
    EXPECT_EQ(std::vector<std::string>{"Orvo Suite III"}, FolderNames(data + "..\\"));
    EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  }
}

TEST_F(SetupHelperTest, UninstallCompleteRemovesEverythingTheSuiteLeft) {
  const std::string data = GetCommonDataFolder();
  CSetupHelper helper(m_package, "3.00.12");
  ASSERT_TRUE(helper.InstallComplete(m_install, data));
  // The suite key with values and a sub-key two levels deep, as the applications leave it.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + "Keystone\\Deep").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ::RegCloseKey(key);
  WriteTextFile(data + "install.log", "log");

  helper.UninstallComplete(data);
  EXPECT_FALSE(FolderExists(data));
  EXPECT_FALSE(FolderExists(ProgramsVendorFolder()));
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey()));
  EXPECT_FALSE(RegKeyExists(suite::kSuiteKey));
}

// A program started from the data folder holds its file: that, and the folders holding it, are left to
// the next restart, and the restart marker keeps the setup program from running until then.
TEST(RemoveDataFolder, WhatIsInUseGoesAtTheNextRestart) {
  RemoveSuiteTraces();
  const std::string data = SuiteDataFolder();
  MakeFolders(data + "Tools\\Deep\\");
  MakeFolders(data + "LangFiles\\");
  ASSERT_TRUE(CopyFileTo(BinDir() + "SuiteWindow.exe", data + "Tools\\Deep\\Setup.exe"));
  WriteTextFile(data + "version.ini", "[common]\r\n");
  WriteTextFile(data + "LangFiles\\English.ini", "[Translations]\r\n");
  WriteTextFile(data + "Tools\\notes.txt", "notes");
  {
    SuiteAppProcess inUse;
    ASSERT_TRUE(inUse.Start(data + "Tools\\Deep\\Setup.exe", "/nowindow /linger=60000"));
    CSetupHelper helper(BinDir(), "3.00.12");
    helper.UninstallComplete(data);

    EXPECT_TRUE(FileExists(data + "Tools\\Deep\\Setup.exe"));
    EXPECT_FALSE(FileExists(data + "version.ini"));
    EXPECT_FALSE(FolderExists(data + "LangFiles"));
    EXPECT_FALSE(FileExists(data + "Tools\\notes.txt"));
    EXPECT_TRUE(FileExists(data + "lock"));
  }
  ASSERT_TRUE(WaitUntil([&] { return NothingHolds(data + "Tools\\Deep\\Setup.exe"); }));
  ASSERT_TRUE(SimulateRestart());
  EXPECT_FALSE(FolderExists(data));
  RemoveSuiteTraces();
}

TEST(RemoveDataFolder, AFolderWithNothingInUseGoesAtOnceWithoutAMarker) {
  RemoveSuiteTraces();
  const std::string data = SuiteDataFolder();
  MakeFolders(data + "LangFiles\\");
  WriteTextFile(data + "Setup.exe", "copy");
  WriteTextFile(data + "LangFiles\\English.ini", "[Translations]\r\n");
  CSetupHelper helper(BinDir(), "3.00.12");
  helper.UninstallComplete(data);
  EXPECT_FALSE(FolderExists(data));
  RemoveSuiteTraces();
}

namespace {

// Gives everyone every right on the folder (Wine keeps that rule in the Unix mode bits); false when the
// file system shows no such rule afterwards.
bool OpenToEveryone(const std::string& folder) {
  return GrantEveryoneEverything(folder) && JudgeFolderRules(folder) != FolderRules::kAdministratorsOnly;
}

}  // namespace

// Between the swap's two renames the suite's name is free in the vendor folder: the swap happens only while
// nobody else can put anything there. An open vendor folder leaves the old copy as it was.
TEST_F(SetupHelperTest, TheCopyIsSwappedInOnlyBelowAVendorFolderOnlyAdministratorsCanChange) {
  const std::string data = GetCommonDataFolder();
  WriteTextFile(data + "Setup.exe", "old setup program");
  const std::string vendor = data.substr(0, data.size() - std::string("Orvo Suite III\\").size() - 1);
  if (!OpenToEveryone(vendor)) GTEST_SKIP() << "this file system keeps no rule that lets everyone write";
  CSetupHelper helper(m_package, "3.00.12");
  EXPECT_FALSE(helper.InstallComplete(m_install, data));
  EXPECT_EQ("old setup program", ReadTextFile(data + "Setup.exe"));
  EXPECT_EQ(std::vector<std::string>{"Orvo Suite III"}, FolderNames(vendor + "\\"));
  // Made ready again (its rules reset), the vendor folder takes the swap.
  ASSERT_EQ(data, GetCommonDataFolder());
  EXPECT_TRUE(helper.InstallComplete(m_install, data));
  EXPECT_EQ("setup program", ReadTextFile(data + "Setup.exe"));
}

// The entry and the uninstall shortcut name the data folder's copy: a registered suite whose copy went (an
// earlier version's folder moved aside) gets this package's, checked as an install's is; otherwise nothing
// is copied.
TEST_F(SetupHelperTest, AMissingUninstallerOfARegisteredSuiteIsMadeAgain) {
  const struct {
    const char* name;
    bool registered;
    const char* copy;  // what the data folder holds as Setup.exe; null: nothing
    bool made;
  } cases[] = {
      {"registered, no copy", true, nullptr, true},
      {"registered, a copy there", true, "the copy there", false},
      {"not registered", false, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    const std::string data = GetCommonDataFolder();
    if (c.copy != nullptr) WriteTextFile(data + "Setup.exe", c.copy);
    CRegUnInstall entry("3.00.11");
    if (c.registered) {
      ASSERT_TRUE(entry.Register());
    }
    CSetupHelper helper(m_package, "3.00.12");
    EXPECT_EQ(c.made, helper.RestoreUninstaller(data));
    EXPECT_EQ(c.made ? "setup program" : c.copy != nullptr ? c.copy : "", ReadTextFile(data + "Setup.exe"));
    EXPECT_EQ(c.made, FileExists(data + "LangFiles\\English\\English.ini"));
    if (c.registered) {
      EXPECT_EQ("3.00.11", RegReadString(CRegUnInstall::CurrentEntryKey(), "DisplayVersion")) << "entry unchanged";
    }
  }
}

// What a swap cut short left, as the next start finds it: the journal's step and which of the data folder,
// its new copy ("<folder>.new") and its earlier copy ("<folder>.old") are there, each holding a file that
// names it. The data folder ends as the copy the journal allows, the other two gone, the journal cleared.
TEST_F(SetupHelperTest, TheNextStartFinishesOrRollsBackACutSwap) {
  const struct {
    const char* step;
    bool folder, staging, previous;
    const char* kept;  // whose file the data folder holds afterwards
  } cases[] = {
      {"copying", true, true, false, "old"},     // the new copy never complete
      {"copying", true, false, false, "old"},    // cut before the new copy's folder was made
      {"ready", true, true, false, "old"},       // complete, the renames not begun
      {"ready", false, true, false, "new"},      // a first install's copy, complete: put in place
      {"old moved", false, true, true, "new"},   // cut between the renames: finished
      {"old moved", false, false, true, "old"},  // the new copy lost: rolled back
      {"in place", true, false, true, "new"},    // only the earlier copy to delete
  };
  std::string data = GetCommonDataFolder();
  ASSERT_FALSE(data.empty());
  data.pop_back();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.folder ? " folder" : "") + (c.staging ? " .new" : "") +
                 (c.previous ? " .old" : ""));
    RemoveTree(data);
    const auto make = [](const std::string& folder, const char* whose) {
      MakeFolders(folder + "\\");
      ASSERT_TRUE(WriteTextFile(folder + "\\Setup.exe", whose));
    };
    if (c.folder) make(data, std::string(c.step) == "in place" ? "new" : "old");
    if (c.staging) make(data + ".new", "new");
    if (c.previous) {
      make(data + ".old", "old");
      ASSERT_TRUE(WriteTextFile(data + ".old\\install.log", "the setups' log"));
    }
    HKEY vendor = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VINTRAL", 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &vendor, nullptr));
    ::RegSetValueExA(vendor, "Orvo Suite III swap", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.step),
                     static_cast<DWORD>(std::strlen(c.step) + 1));
    CSetupHelper::FinishCutSwap();
    EXPECT_EQ(c.kept, ReadTextFile(data + "\\Setup.exe"));
    EXPECT_FALSE(FolderExists(data + ".new"));
    EXPECT_FALSE(FolderExists(data + ".old"));
    // The setups' log of the run comes over into the copy that stays.
    if (c.previous && std::string(c.kept) == "new") {
      EXPECT_TRUE(FileExists(data + "\\install.log"));
    }
    EXPECT_NE(ERROR_SUCCESS, ::RegQueryValueExA(vendor, "Orvo Suite III swap", nullptr, nullptr, nullptr, nullptr));
    ::RegCloseKey(vendor);
  }
}
