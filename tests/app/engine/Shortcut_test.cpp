#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <thread>

#include "engine/Shortcut.h"
#include "support/QuickClock.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

std::string ProgramsFolder() {
  char base[MAX_PATH] = {};
  ::SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_PROGRAMS, FALSE);
  return std::string(base) + "\\";
}

class ShortCutTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RemoveTree(ProgramsFolder() + "VINTRAL\\");
  }
  void TearDown() override {
    RemoveTree(ProgramsFolder() + "VINTRAL\\");
    ::CoUninitialize();
  }
};

}  // namespace

TEST_F(ShortCutTest, ShortcutFolderIsUnderTheVendorFolderAndIsCreated) {
  const std::string folder = CShortCut::GetShortcutFolder();
  EXPECT_EQ(ProgramsFolder() + "VINTRAL\\Orvo Suite 3\\", folder);
  EXPECT_TRUE(FolderExists(folder));
}

TEST_F(ShortCutTest, CreateShortcutsMakesBothLinks) {
  CShortCut shortcuts;
  const std::string install = "C:\\Program Files\\VINTRAL\\Orvo Suite III\\";
  const std::string data = "C:\\ProgramData\\VINTRAL\\Orvo Suite III\\";
  shortcuts.CreateShortcuts(install, data);

  const std::string folder = CShortCut::GetShortcutFolder();
  const struct {
    std::string file, target, arguments;
  } cases[] = {
      {folder + "Orvo Suite 3.lnk", install + "OrvoSuite3.exe", ""},
      {folder + "Uninstall Orvo Suite 3.lnk", data + "Setup.exe", "-u"},
  };
  for (const auto& c : cases) {
    ShortcutInfo info;
    ASSERT_TRUE(ReadShortcut(c.file, info)) << c.file;
    EXPECT_EQ(c.target, info.path);
    EXPECT_EQ(c.arguments, info.arguments);
    EXPECT_EQ("", info.description);
    EXPECT_EQ(c.target, info.icon);
    EXPECT_EQ(0, info.iconIndex);
  }
}

TEST_F(ShortCutTest, RemoveShortcutsRemovesTheVendorFolderOnlyWhenEmpty) {
  QuickClock clock;
  ScopedClock scope(&clock);
  CShortCut shortcuts;
  shortcuts.CreateShortcuts("C:\\a\\", "C:\\b\\");
  shortcuts.RemoveShortcuts();
  EXPECT_FALSE(FolderExists(ProgramsFolder() + "VINTRAL"));
  // The removal pauses exactly once, for 100; the substitute clock records the wait.
  EXPECT_EQ(std::vector<DWORD>{100}, clock.Sleeps());

  // Another product of the maker keeps the vendor folder.
  const std::string other = ProgramsFolder() + "VINTRAL\\Other Tool\\";
  // A folder with a file in it, since an empty vendor folder would be removed.
  MakeFolders(other);
  WriteTextFile(other + "Other Tool.lnk", "x");
  shortcuts.CreateShortcuts("C:\\a\\", "C:\\b\\");
  shortcuts.RemoveShortcuts();
  EXPECT_FALSE(FolderExists(ProgramsFolder() + "VINTRAL\\Orvo Suite 3"));
  EXPECT_TRUE(FileExists(other + "Other Tool.lnk"));
}

// Someone else's file in the suite's own shortcut folder (a manual or a tool's link) survives an
// uninstall, and so does the folder that holds it.
TEST_F(ShortCutTest, RemoveShortcutsRemovesOnlyTheTwoLinksItMakes) {
  QuickClock clock;
  ScopedClock scope(&clock);
  CShortCut shortcuts;
  shortcuts.CreateShortcuts("C:\\a\\", "C:\\b\\");
  const std::string folder = CShortCut::GetShortcutFolder();
  WriteTextFile(folder + "Manual.lnk", "x");
  // An empty subfolder has to survive too, so the removal may not clear the folder as a tree.
  MakeFolders(folder + "Extras\\");
  shortcuts.RemoveShortcuts();
  EXPECT_FALSE(FileExists(folder + "Orvo Suite 3.lnk"));
  EXPECT_FALSE(FileExists(folder + "Uninstall Orvo Suite 3.lnk"));
  EXPECT_TRUE(FileExists(folder + "Manual.lnk"));
  EXPECT_TRUE(FolderExists(folder + "Extras"));
}

// The worker that makes the shortcuts keeps the COM apartment it had: nothing is left initialised behind
// its back (a later start of a program or a different apartment choice would meet it).
TEST(ShortCutThread, CreateShortcutsLeavesTheThreadsComAsItFoundIt) {
  HRESULT after = E_FAIL;
  std::thread worker([&] {
    CShortCut shortcuts;
    shortcuts.CreateShortcuts("C:\\a\\", "C:\\b\\");
    // S_OK means this call was the first to initialise COM on the thread. A leftover
    // initialisation would give S_FALSE or, for another apartment type, RPC_E_CHANGED_MODE.
    after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(after)) ::CoUninitialize();
  });
  worker.join();
  EXPECT_EQ(S_OK, after) << "COM was left initialised on the thread";
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The fixture's cleanup does not cover this test, so it removes the folders itself.
  RemoveTree(ProgramsFolder() + "VINTRAL\\");
  ::CoUninitialize();
}
