// The package's staged copy: made through handles into a folder of our own, never through a link, never
// holding a file that has another name elsewhere; each file judged in its copy; staged once, so that what
// the package becomes afterwards changes nothing of what runs.
#include "engine/PackageStage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/PackageFile.h"
#include "support/FolderLink.h"
#include "support/TestUtil.h"
#include "system/UniqueHandle.h"

using namespace orvotest;

namespace {

struct Told {
  std::wstring path;
  std::wstring reason;
};

std::vector<Told>& ToldRefusals() {
  static std::vector<Told> told;
  return told;
}

void RecordRefusal(const std::wstring& path, const std::wstring& reason) { ToldRefusals().push_back({path, reason}); }

// A package of a few folders and files in a folder of its own, staged beside the data folder as a run
// stages it.
class Stage : public ::testing::Test {
protected:
  void SetUp() override {
    ToldRefusals().clear();
    m_oldHandler = SetPackageRefusalHandler(&RecordRefusal);
    m_package = m_temp.Path() + "pkg\\";
    m_outside = m_temp.Path() + "outside\\";
    MakeFolders(m_package + "Alpha\\AppSetup\\data\\");
    MakeFolders(m_package + "DrvResource\\KPRT\\");
    MakeFolders(m_outside);
    ASSERT_TRUE(WriteTextFile(m_package + "Setup.exe", "setup"));
    ASSERT_TRUE(WriteTextFile(m_package + "version.ini", "[common]\r\nversion=3.00.12\r\n"));
    ASSERT_TRUE(WriteTextFile(m_package + "Alpha\\AppSetup\\Setup.exe", "alpha setup"));
    ASSERT_TRUE(WriteTextFile(m_package + "Alpha\\AppSetup\\data\\payload.bin", std::string(3 << 20, 'p')));
    ASSERT_TRUE(WriteTextFile(m_package + "DrvResource\\KPRT\\kpIns.exe", "service installer"));
    ASSERT_TRUE(WriteTextFile(m_outside + "secret.txt", "administrators only"));
    // Made as a run's start makes it: the staging folder lies beside it.
    std::string data = GetCommonDataFolder();
    ASSERT_FALSE(data.empty());
    data.pop_back();
    m_folder = data + ".new";
    m_staged = m_folder + "\\";
  }
  void TearDown() override {
    m_stage.reset();
    SetPackageRefusalHandler(m_oldHandler);
  }

  PackageStage& OpenStage(StagedFileCheck check = {}) {
    m_stage = std::make_unique<PackageStage>(Widen(m_package), m_folder, std::move(check));
    EXPECT_TRUE(m_stage->Open());
    return *m_stage;
  }

  TempDir m_temp;
  std::string m_package;
  std::string m_outside;
  std::string m_folder;  // the staging folder
  std::string m_staged;  // the same, ending in a backslash
  std::unique_ptr<PackageStage> m_stage;
  PackageRefusalHandler m_oldHandler = nullptr;
};

TEST_F(Stage, CopiesTheEntryAskedForThroughHandlesAndOnlyThat) {
  PackageStage& stage = OpenStage();
  EXPECT_EQ(Widen(m_staged), stage.Root());
  EXPECT_EQ(Widen(m_staged + "Alpha\\"), stage.Stage(L"Alpha"));
  EXPECT_EQ("alpha setup", ReadTextFile(m_staged + "Alpha\\AppSetup\\Setup.exe"));
  EXPECT_TRUE(std::string(3 << 20, 'p') == ReadTextFile(m_staged + "Alpha\\AppSetup\\data\\payload.bin"));
  EXPECT_FALSE(FolderExists(m_staged + "DrvResource"));
  EXPECT_FALSE(FileExists(m_staged + "Setup.exe"));
  // A file below an entry, and the package's path of one, give their place in the copy.
  EXPECT_EQ(Widen(m_staged + "DrvResource\\KPRT\\kpIns.exe"), stage.Stage(L"DrvResource\\KPRT\\kpIns.exe"));
  EXPECT_EQ(Widen(m_staged + "Alpha\\AppSetup\\Setup.exe"),
            stage.StageContaining(Widen(m_package + "Alpha\\AppSetup\\Setup.exe")));
  EXPECT_EQ(L"", stage.StageContaining(Widen(m_outside + "secret.txt")));
  EXPECT_EQ(L"", stage.Stage(L"Missing"));
  // The root's own files, without its folders.
  ASSERT_TRUE(stage.StageTopFiles());
  EXPECT_EQ("setup", ReadTextFile(m_staged + "Setup.exe"));
  EXPECT_TRUE(FileExists(m_staged + "version.ini"));
  EXPECT_TRUE(ToldRefusals().empty());
}

// A link in the package is neither followed nor copied, whichever level it is on; nor is a file with a
// second name (which may be a file its owner never meant to give away).
TEST_F(Stage, NeverFollowsALinkNorCopiesAFileWithASecondName) {
  ASSERT_TRUE(::CreateHardLinkA((m_package + "Alpha\\AppSetup\\hard.txt").c_str(), (m_outside + "secret.txt").c_str(),
                                nullptr));
  const bool linked =
      MakeAnyFolderLink(m_package + "Alpha\\AppSetup\\linked", m_outside.substr(0, m_outside.size() - 1)) &&
      MakeAnyFolderLink(m_package + "Linked", m_outside.substr(0, m_outside.size() - 1));
  PackageStage& stage = OpenStage();
  EXPECT_FALSE(stage.Stage(L"Alpha").empty());
  EXPECT_TRUE(FileExists(m_staged + "Alpha\\AppSetup\\Setup.exe"));
  EXPECT_FALSE(FileExists(m_staged + "Alpha\\AppSetup\\hard.txt"));
  ASSERT_TRUE(stage.StageAll());
  EXPECT_TRUE(FileExists(m_staged + "DrvResource\\KPRT\\kpIns.exe"));
  if (!linked) {
    GTEST_SKIP() << "this system makes neither a junction nor a host's symbolic link that it lists as a link";
  }
  EXPECT_FALSE(FolderExists(m_staged + "Alpha\\AppSetup\\linked"));
  EXPECT_FALSE(FolderExists(m_staged + "Linked"));
  EXPECT_EQ(L"", stage.Stage(L"Linked"));
  EXPECT_EQ(L"", stage.Stage(L"Linked\\secret.txt"));
  EXPECT_FALSE(FileExists(m_staged + "Linked\\secret.txt"));
}

// A symbolic link to a file (an administrators-only file elsewhere) is left out as a link, not read through.
TEST_F(Stage, NeverCopiesWhatAFileLinkLeadsTo) {
  const std::wstring link = Widen(m_package + "Alpha\\AppSetup\\readme.txt");
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if ((!::CreateSymbolicLinkW(link.c_str(), Widen(m_outside + "secret.txt").c_str(), flags) &&
       !::CreateSymbolicLinkW(link.c_str(), Widen(m_outside + "secret.txt").c_str(), 0)) ||
      ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES ||
      !(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "this system makes no file symbolic links (Wine reports one made and makes nothing, and shows "
                    "a host's link to a file as a plain file): the case runs on Windows only";
  }
  PackageStage& stage = OpenStage();
  EXPECT_FALSE(stage.Stage(L"Alpha").empty());
  EXPECT_TRUE(FileExists(m_staged + "Alpha\\AppSetup\\Setup.exe"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_staged + "Alpha\\AppSetup\\readme.txt").c_str()));
  ::DeleteFileW(link.c_str());
}

// Each file is judged in its copy: kept, left out (and the staging goes on), or refused (and nothing that
// holds it is staged, now or later, and the refusal is told once, by its path in the package).
TEST_F(Stage, JudgesEachFileInItsCopy) {
  ASSERT_TRUE(WriteTextFile(m_package + "Alpha\\AppSetup\\extra.txt", "not listed"));
  ASSERT_TRUE(WriteTextFile(m_package + "DrvResource\\KPRT\\KprtSvc.exe", "changed"));
  std::vector<std::wstring> judged;
  PackageStage& stage = OpenStage([&judged](const std::wstring& path, HANDLE copy) {
    judged.push_back(path);
    // The copy is there to be read.
    char first = 0;
    DWORD read = 0;
    StagedFileVerdict verdict;
    if (!::ReadFile(copy, &first, 1, &read, nullptr) || read != 1) verdict.kind = StagedFileVerdict::kRefuse;
    if (path == L"Alpha\\AppSetup\\extra.txt") verdict = {StagedFileVerdict::kLeaveOut, L"not on the list"};
    if (first == 'c') verdict = {StagedFileVerdict::kRefuse, L"its hash differs"};
    return verdict;
  });
  EXPECT_FALSE(stage.Stage(L"Alpha").empty());
  EXPECT_TRUE(FileExists(m_staged + "Alpha\\AppSetup\\Setup.exe"));
  EXPECT_FALSE(FileExists(m_staged + "Alpha\\AppSetup\\extra.txt"));
  EXPECT_FALSE(stage.AnyRefused());

  bool refused = false;
  EXPECT_EQ(L"", stage.Stage(L"DrvResource", &refused));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(stage.AnyRefused());
  EXPECT_FALSE(FileExists(m_staged + "DrvResource\\KPRT\\KprtSvc.exe"));
  ASSERT_EQ(1u, ToldRefusals().size());
  EXPECT_EQ(Widen(m_package + "DrvResource\\KPRT\\KprtSvc.exe"), ToldRefusals()[0].path);
  EXPECT_EQ(L"its hash differs", ToldRefusals()[0].reason);
  // Asked again, or for what lies in it: refused at once, not told again.
  EXPECT_EQ(L"", stage.Stage(L"DrvResource\\KPRT\\kpIns.exe", &refused));
  EXPECT_TRUE(refused);
  EXPECT_FALSE(stage.StageAll());
  EXPECT_EQ(1u, ToldRefusals().size());
  EXPECT_TRUE(AnyPackageFileRefused());
}

// What runs is what was staged: the package changed, or made unreadable, afterwards changes nothing of it,
// and the package is never read again for it.
TEST_F(Stage, WhatWasStagedStaysWhatTheRunUses) {
  PackageStage& stage = OpenStage();
  const std::wstring setup = stage.StageContaining(Widen(m_package + "Alpha\\AppSetup\\Setup.exe"));
  ASSERT_FALSE(setup.empty());
  ASSERT_TRUE(WriteTextFile(m_package + "Alpha\\AppSetup\\Setup.exe", "planted"));
  // Opened by someone else, without sharing: it cannot be read at all now.
  rook::ScopedHandle locked(::CreateFileA((m_package + "Alpha\\AppSetup\\data\\payload.bin").c_str(),
                                          GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(locked);
  EXPECT_EQ(setup, stage.StageContaining(Widen(m_package + "Alpha\\AppSetup\\Setup.exe")));
  EXPECT_EQ("alpha setup", ReadTextFile(Narrow(setup)));
  EXPECT_TRUE(stage.StageAll());
  EXPECT_EQ("alpha setup", ReadTextFile(m_staged + "Alpha\\AppSetup\\Setup.exe"));
  EXPECT_EQ(size_t{3 << 20}, ReadTextFile(m_staged + "Alpha\\AppSetup\\data\\payload.bin").size());
}

// A file someone writes while it would be copied is not staged: nobody may write a file while it is read.
TEST_F(Stage, AFileBeingWrittenIsNotStaged) {
  rook::ScopedHandle writing(::CreateFileA((m_package + "Alpha\\AppSetup\\Setup.exe").c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writing);
  PackageStage& stage = OpenStage();
  bool refused = true;
  EXPECT_EQ(L"", stage.Stage(L"Alpha", &refused));
  EXPECT_FALSE(refused);
  writing.Reset();
  EXPECT_FALSE(stage.Stage(L"Alpha").empty());
}

TEST_F(Stage, GoesWhenDroppedAndStaysAsTheUninstallerCopy) {
  {
    PackageStage& stage = OpenStage();
    ASSERT_FALSE(stage.Stage(L"Alpha").empty());
    ASSERT_TRUE(FolderExists(m_folder));
    stage.Drop();
    EXPECT_FALSE(FolderExists(m_folder));
    EXPECT_EQ(L"", stage.Stage(L"Alpha"));
  }
  // Made anew by the next start, whatever an earlier one left.
  MakeFolders(m_staged + "Left\\");
  ASSERT_TRUE(WriteTextFile(m_staged + "Left\\old.txt", "left"));
  {
    PackageStage& stage = OpenStage();
    EXPECT_FALSE(FolderExists(m_staged + "Left"));
    ASSERT_TRUE(stage.StageAll());
    stage.BecameUninstallerCopy(m_folder);
    EXPECT_TRUE(stage.IsUninstallerCopy());
    m_stage.reset();
    EXPECT_TRUE(FileExists(m_staged + "Alpha\\AppSetup\\Setup.exe"));
  }
  // The run from the uninstaller copy stages nothing: its paths are the copy's own.
  const std::unique_ptr<PackageStage> inPlace = PackageStage::InPlace(Widen(m_package));
  EXPECT_TRUE(inPlace->IsInPlace());
  EXPECT_TRUE(inPlace->Open());
  EXPECT_EQ(Widen(m_package + "Alpha\\"), inPlace->Stage(L"Alpha"));
  EXPECT_EQ(Widen(m_package + "Alpha\\AppSetup\\Setup.exe"),
            inPlace->StageContaining(Widen(m_package + "Alpha\\AppSetup\\Setup.exe")));
  EXPECT_TRUE(inPlace->StageAll());
  EXPECT_TRUE(RemoveTree(m_folder));
}

}  // namespace
