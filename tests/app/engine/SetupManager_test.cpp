#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <map>
#include <string>
#include <vector>

#include "engine/SetupManager.h"
#include "engine/SuiteKeys.h"
#include "support/FixturePackage.h"
#include "support/TestUtil.h"

using orvotest::AppSetupIniText;
using orvotest::FixtureApp;
using orvotest::FixturePackage;

namespace {

// The suite key without its closing backslash. sizeof counts the terminating null as well, so
// taking off 2 drops the null and the last character: "A\B\" has sizeof 5, and its first 3
// characters are "A\B". This holds only while kSuiteKey is an array; for a pointer sizeof would
// give the pointer's size.
const std::string kSuiteKeyPath = std::string(suite::kSuiteKey).substr(0, sizeof suite::kSuiteKey - 2);

// Creates the key, with any missing parents, or opens the one that is there. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void SetString(const std::string& path, const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The size of a REG_SZ value includes the terminating null, hence the + 1.
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>(value.size() + 1)));
  ::RegCloseKey(key);
}

// What an application's own setup leaves: its sub-key and an installed AppSetup copy with its version.
void FakeInstalled(const orvotest::TempDir& dir, const std::string& name, const std::string& version,
                   bool withUninstall = true) {
  // Written without a closing backslash because this same text is stored in the registry as the
  // AppSetup value. It names the folder, and the manager has to find AppSetup.ini inside it.
  const std::string folder = dir.Path() + name + "\\AppSetup";
  orvotest::MakeFolders(folder);
  orvotest::WriteTextFile(folder + "\\AppSetup.ini", AppSetupIniText(name, version));
  SetString(std::string(suite::kSuiteKey) + name, "AppSetup", folder);
  // The uninstall program is never created. The value alone makes the application count as
  // registered, which UninstallModeListsRegisteredApplications relies on.
  if (withUninstall)
    SetString(std::string(suite::kSuiteKey) + name, "Uninstall", dir.Path() + name + "\\Uninstall.exe");
}

// Keyed by the record's Name, so the tests do not depend on the order in which the folders were
// scanned. Two records of one name would fall together here, which is why callers check
// GetAppCount or the size of the map as well.
std::map<std::wstring, _ORVO_SUITE_APP_INFOW> ByName(const CSetupManager& engine) {
  std::map<std::wstring, _ORVO_SUITE_APP_INFOW> apps;
  for (uint32_t i = 0; i < engine.GetAppCount(); ++i) {
    const _ORVO_SUITE_APP_INFOW info = engine.GetAppInfo(static_cast<int32_t>(i));
    apps[info.szName] = info;
  }
  return apps;
}

class SetupManager : public ::testing::Test {
protected:
  // Clearing before the test as well as after it removes what an aborted earlier run left; a
  // leftover version or RootPath would change what the manager reports.
  void SetUp() override { orvotest::RegDeleteTree(kSuiteKeyPath); }
  void TearDown() override { orvotest::RegDeleteTree(kSuiteKeyPath); }
};

TEST_F(SetupManager, ReadAppSetupIniFillsEveryField) {
  orvotest::TempDir dir;
  const std::string ini = dir.Path() + "AppSetup.ini";
  orvotest::WriteTextFile(ini,
                          AppSetupIniText("Alpha", "1.2.3",
                                          "DisplayName=Alpha Tool\r\nIsSupported=Check.dll\r\nDowngradeNotify=1\r\n"
                                          "UUID={1234}\r\nReboot=2\r\nUninstallReboot=1\r\nAppID=42\r\n"
                                          "Size=12.5 MB\r\nSetupIcon=alpha.ico\r\n"));
  _ORVO_SUITE_APP_INFOW info = {};
  ASSERT_TRUE(CSetupManager::ReadAppSetupIni(ini, info));
  EXPECT_STREQ(L"Alpha", info.szName);
  EXPECT_STREQ(L"Alpha Tool", info.szDisplayName);
  EXPECT_STREQ(L"1.2.3", info.szVersion);
  EXPECT_STREQ(L"Check.dll", info.szIsSupported);
  EXPECT_STREQ(L"alpha.ico", info.szSetupIcon);
  // Empty because the fixture cleared the registry, so no installed copy is known. The setup path
  // below is empty too: reading a description does not fill it, only the scan of a package does.
  EXPECT_STREQ(L"", info.szInstalledVersion);
  EXPECT_STREQ(L"", info.szSetupPath);
  EXPECT_TRUE(info.bDowngradeNotify);
  EXPECT_TRUE(info.bHasUUID);
  EXPECT_TRUE(info.bReboot);
  EXPECT_TRUE(info.bUninstallReboot);
  EXPECT_EQ(42, info.nAppID);
  EXPECT_DOUBLE_EQ(12.5, info.dSize);
  EXPECT_EQ(0, info.nUnused);

  _ORVO_SUITE_APP_INFOW missing = {};
  EXPECT_FALSE(CSetupManager::ReadAppSetupIni(dir.Path() + "Nothing.ini", missing));
}

TEST_F(SetupManager, ReadAppSetupIniValueForms) {
  struct Case {
    std::string setupLines;
    double size;
    bool downgradeNotify;
    bool reboot;
    const wchar_t* displayName;
  };
  // Size takes the number on either side of the unit, so "MB120" gives 120, and text without
  // digits gives 0. The two switches differ for a value of 2: DowngradeNotify is on only for 1,
  // while Reboot is on for 2 as well. Without a DisplayName the Name is shown.
  const std::vector<Case> cases = {
      {"Size=120MB\r\n", 120.0, false, false, L"Beta"},
      {"Size=120\r\n", 120.0, false, false, L"Beta"},
      {"Size=MB120\r\n", 120.0, false, false, L"Beta"},
      {"Size=12.5 MB\r\n", 12.5, false, false, L"Beta"},
      {"Size=MB\r\n", 0.0, false, false, L"Beta"},
      {"Size=large\r\n", 0.0, false, false, L"Beta"},
      {"", 0.0, false, false, L"Beta"},
      {"DowngradeNotify=2\r\nReboot=2\r\n", 0.0, false, true, L"Beta"},
      {"DowngradeNotify=1\r\nReboot=0\r\n", 0.0, true, false, L"Beta"},
      {"DisplayName=Shown Beta\r\n", 0.0, false, false, L"Shown Beta"},
  };
  orvotest::TempDir dir;
  const std::string ini = dir.Path() + "AppSetup.ini";
  for (const Case& c : cases) {
    orvotest::WriteTextFile(ini, AppSetupIniText("Beta", "1.0", c.setupLines));
    // A fresh zeroed record for each case, so that a field the reader leaves alone cannot pass
    // with the value of the case before.
    _ORVO_SUITE_APP_INFOW info = {};
    ASSERT_TRUE(CSetupManager::ReadAppSetupIni(ini, info)) << c.setupLines;
    EXPECT_DOUBLE_EQ(c.size, info.dSize) << c.setupLines;
    EXPECT_EQ(c.downgradeNotify, info.bDowngradeNotify != FALSE) << c.setupLines;
    EXPECT_EQ(c.reboot, info.bReboot != FALSE) << c.setupLines;
    EXPECT_STREQ(c.displayName, info.szDisplayName) << c.setupLines;
  }
}

TEST_F(SetupManager, ReadAppSetupIniCutsLongAndOddTextSafely) {
  orvotest::TempDir dir;
  const std::string ini = dir.Path() + "AppSetup.ini";
  const std::string odd = "\x81\x8D\x8F\x90\x9D\xFF\xC3\x28";
  orvotest::WriteTextFile(ini, AppSetupIniText(std::string(300, 'N'), odd + std::string(400, 'v')));
  _ORVO_SUITE_APP_INFOW info = {};
  ASSERT_TRUE(CSetupManager::ReadAppSetupIni(ini, info));
  // 300 characters are cut to 255, which leaves room for the null. The display name falls back to
  // the Name and has the same limit.
  EXPECT_EQ(std::wstring(255, L'N'), info.szName);
  EXPECT_EQ(std::wstring(255, L'N'), info.szDisplayName);
  // Only the upper bound is checked, because how many wide characters the odd bytes become depends
  // on the system's ANSI code page.
  EXPECT_LE(std::wstring(info.szVersion).size(), 255u);
}

TEST_F(SetupManager, InstalledVersionComesFromTheInstalledCopy) {
  orvotest::TempDir installed;
  // The installed copy says 0.9 and the package 1.0, so the result shows which file was read. The
  // link between them is the Name in the package's description, which is also the name of the
  // registry sub-key.
  FakeInstalled(installed, "Gamma", "0.9");
  orvotest::TempDir dir;
  const std::string ini = dir.Path() + "AppSetup.ini";
  orvotest::WriteTextFile(ini, AppSetupIniText("Gamma", "1.0"));
  _ORVO_SUITE_APP_INFOW info = {};
  ASSERT_TRUE(CSetupManager::ReadAppSetupIni(ini, info));
  EXPECT_STREQ(L"0.9", info.szInstalledVersion);

  // A bare drive root is not taken as an installed copy, even with a description there.
  orvotest::WriteTextFile("C:\\AppSetup.ini", AppSetupIniText("Gamma", "7.7"));
  // If the root were accepted, the version would read 7.7 from the file just written there.
  SetString(std::string(suite::kSuiteKey) + "Gamma", "AppSetup", "C:\\");
  _ORVO_SUITE_APP_INFOW root = {};
  ASSERT_TRUE(CSetupManager::ReadAppSetupIni(ini, root));
  EXPECT_STREQ(L"", root.szInstalledVersion);
  ::DeleteFileA("C:\\AppSetup.ini");

  // The folder named by the registry no longer holds a description.
  SetString(std::string(suite::kSuiteKey) + "Gamma", "AppSetup", dir.Path() + "Gone");
  // Read into a new record again; in a reused one an earlier text could stand in for the answer.
  _ORVO_SUITE_APP_INFOW gone = {};
  ASSERT_TRUE(CSetupManager::ReadAppSetupIni(ini, gone));
  EXPECT_STREQ(L"", gone.szInstalledVersion);
}

TEST_F(SetupManager, ScanListsApplicationFoldersAndAsksTheirSupportLibraries) {
  FixturePackage pkg;
  pkg.AddApp(FixtureApp("Plain", AppSetupIniText("Plain", "1.0", "Size=120MB\r\n")));
  pkg.AddApp(FixtureApp("NoDescription", ""));
  pkg.AddApp(FixtureApp("DrvResource", AppSetupIniText("Drv", "1.0")));
  // The reserved names are compared exactly: another spelling is an ordinary application folder.
  pkg.AddApp(FixtureApp("imageresource", AppSetupIniText("LowerImg", "1.0")));
  pkg.WriteFile("Loose\\readme.txt", "not an application");
  pkg.WriteFile("Lonely.ini", AppSetupIniText("File", "1.0"));
  pkg.AddApp(FixtureApp("Yes", AppSetupIniText("Yes", "1.0", "IsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportYesDll, "Check.dll"));
  pkg.AddApp(FixtureApp("No", AppSetupIniText("No", "1.0", "IsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportNoDll, "Check.dll"));
  pkg.AddApp(FixtureApp("High", AppSetupIniText("High", "1.0", "IsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportHighDll, "Check.dll"));
  pkg.AddApp(FixtureApp("None", AppSetupIniText("None", "1.0", "DisplayName=None Shown\r\nIsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportNoneDll, "Check.dll"));
  pkg.AddApp(FixtureApp("Absent", AppSetupIniText("Absent", "1.0", "IsSupported=Missing.dll\r\n")));
  // Exports are looked up by their plain names: one the 32-bit toolchain decorated ("IsSupported@0") is not
  // there, so its "not supported" is never asked and the application stays listed.
  pkg.AddApp(FixtureApp("Decorated", AppSetupIniText("Decorated", "1.0", "IsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportDecoratedDll, "Check.dll"));
  const bool decorated = sizeof(void*) == 4;
  const HMODULE library = ::LoadLibraryA((orvotest::BinDir() + orvotest::kSupportDecoratedDll).c_str());
  ASSERT_NE(nullptr, library);
  EXPECT_EQ(decorated, ::GetProcAddress(library, "IsSupported@0") != nullptr);
  ::FreeLibrary(library);
  // Names that reach outside the AppSetup folder are never loaded, even though a library that would say
  // "not supported" waits there.
  pkg.CopyProduct(orvotest::kSupportNoDll, "Shared\\AppSupportNo.dll");
  const std::vector<std::string> unsafe = {"..\\..\\Shared\\AppSupportNo.dll", "../../Shared/AppSupportNo.dll",
                                           pkg.Root() + "Shared\\AppSupportNo.dll", "AppSupportNo.dll:stream",
                                           "AppSupportNo..dll"};
  for (size_t i = 0; i < unsafe.size(); ++i) {
    const std::string name = "Unsafe" + std::to_string(i);
    pkg.AddApp(FixtureApp(name, AppSetupIniText(name, "1.0", "IsSupported=" + unsafe[i] + "\r\n")));
  }
  // So that the last bare name would load and answer "not supported" if it were accepted.
  for (size_t i = 0; i < unsafe.size(); ++i) {
    orvotest::CopyFileTo(orvotest::BinDir() + orvotest::kSupportNoDll,
                         pkg.Root() + "Unsafe" + std::to_string(i) + "\\AppSetup\\AppSupportNo..dll");
  }

  CSetupManager engine(pkg.Root(), false);
  ASSERT_TRUE(engine.IsLoaded());
  const auto apps = ByName(engine);
  std::vector<std::wstring> names;
  for (const auto& app : apps) names.push_back(app.first);
  std::vector<std::wstring> expected = {L"Absent",  L"LowerImg", L"None",    L"Plain",   L"Unsafe0",
                                        L"Unsafe1", L"Unsafe2",  L"Unsafe3", L"Unsafe4", L"Yes"};
  if (decorated) expected.insert(expected.begin() + 1, L"Decorated");
  EXPECT_EQ(expected, names);
  EXPECT_EQ(expected.size(), engine.GetAppCount());

  EXPECT_STREQ(orvotest::kSupportDisplayName, apps.at(L"Yes").szDisplayName);
  EXPECT_STREQ(L"None Shown", apps.at(L"None").szDisplayName);
  EXPECT_STREQ(L"Absent", apps.at(L"Absent").szDisplayName);
  EXPECT_STREQ(L"Unsafe0", apps.at(L"Unsafe0").szDisplayName);
  EXPECT_DOUBLE_EQ(120.0, apps.at(L"Plain").dSize);
  EXPECT_EQ(orvotest::Widen(pkg.Root() + "Plain\\AppSetup\\Setup.exe"), apps.at(L"Plain").szSetupPath);
  EXPECT_STREQ(L"", engine.GetKeystoneInfo().szSetupPath);
}

// A package in a folder the ANSI code page cannot spell is scanned, its support library asked and its
// setup program named in full: the same folder the driver installers run from.
TEST_F(SetupManager, APackageInAFolderOfAnyNameIsScanned) {
  FixturePackage pkg;
  pkg.AddApp(FixtureApp("Plain", AppSetupIniText("Plain", "1.0")));
  pkg.AddApp(FixtureApp("Yes", AppSetupIniText("Yes", "1.0", "IsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportYesDll, "Check.dll"));
  pkg.AddApp(FixtureApp("No", AppSetupIniText("No", "1.0", "IsSupported=Check.dll\r\n"))
                 .Support(orvotest::kSupportNoDll, "Check.dll"));
  orvotest::TempDir dir;
  const std::wstring root = dir.PathW() + L"\u041F\u0430\u043A\u0435\u0442 \u30D1\u30C3\u30B1\u30FC\u30B8\\";
  // The move needs both folder names without the closing backslash, while the manager gets the
  // root with it. With no flags the move is a plain rename, which works for a folder only within
  // one volume.
  std::wstring from = orvotest::Widen(pkg.Root());
  from.pop_back();
  std::wstring to = root;
  to.pop_back();
  ASSERT_TRUE(::MoveFileExW(from.c_str(), to.c_str(), 0));

  CSetupManager engine(root, false);
  // Copies the records out while the package is still under its new name, so the checks can wait
  // until the folder has been moved back.
  const auto apps = ByName(engine);
  ::MoveFileExW(to.c_str(), from.c_str(), 0);  // the fixture removes what it made
  ASSERT_EQ(2u, apps.size());
  EXPECT_EQ(root + L"Plain\\AppSetup\\Setup.exe", apps.at(L"Plain").szSetupPath);
  EXPECT_STREQ(orvotest::kSupportDisplayName, apps.at(L"Yes").szDisplayName);
  // No is missing only if its library was really loaded from the renamed folder; had the load
  // failed, it would be listed like an application whose library is absent.
  EXPECT_EQ(0u, apps.count(L"No"));
}

TEST_F(SetupManager, KeystoneSlotTakesAnEqualOrNewerVersionByCodeUnits) {
  struct Case {
    const char* package;
    const char* installed;  // null: not installed
    bool filled;
  };
  // The last case is the one to remember: 3.0.10 over 3.0.9 is refused, because the comparison
  // reaches '1' against '9' and does not read 10 as a number.
  const std::vector<Case> cases = {
      {"3.0.5", nullptr, true},  {"3.0.5", "3.0.5", true},   {"3.0.6", "3.0.5", true},
      {"3.0.4", "3.0.5", false}, {"3.0.10", "3.0.9", false},
  };
  for (const Case& c : cases) {
    // The fixture clears the key only around the whole test, so without this the version installed
    // for one case would still be there in the next.
    orvotest::RegDeleteTree(kSuiteKeyPath);
    orvotest::TempDir installed;
    if (c.installed != nullptr) FakeInstalled(installed, "Keystone", c.installed);
    FixturePackage pkg;
    // The record's Name decides, not the folder's name.
    const std::string appSetup = pkg.AddApp(FixtureApp("Core", AppSetupIniText("Keystone", c.package)));
    pkg.AddApp(FixtureApp("Keystone", AppSetupIniText("Other", "1.0")));

    CSetupManager engine(pkg.Root(), false);
    const _ORVO_SUITE_APP_INFOW keystone = engine.GetKeystoneInfo();
    // The count is 1 whether the slot was filled or not: a central application that is refused
    // does not turn up as an ordinary row instead.
    ASSERT_EQ(1u, engine.GetAppCount()) << c.package;
    EXPECT_STREQ(L"Other", engine.GetAppInfo(0).szName);
    if (c.filled) {
      EXPECT_EQ(orvotest::Widen(appSetup + "Setup.exe"), keystone.szSetupPath) << c.package;
      EXPECT_EQ(orvotest::Widen(c.package), keystone.szVersion);
    } else {
      // A refused package leaves the whole slot empty, the name included, so an empty setup path
      // is enough to tell that there is nothing to install.
      EXPECT_STREQ(L"", keystone.szSetupPath) << c.package;
      EXPECT_STREQ(L"", keystone.szName) << c.package;
    }
  }
}

TEST_F(SetupManager, EmptyPackageHasNoApplications) {
  FixturePackage pkg;
  pkg.AddApp(FixtureApp("DrvResource", ""));
  pkg.AddApp(FixtureApp("ImageResource", ""));
  CSetupManager engine(pkg.Root(), false);
  EXPECT_EQ(0u, engine.GetAppCount());
  EXPECT_STREQ(L"", engine.GetKeystoneInfo().szSetupPath);
  EXPECT_FALSE(engine.IsUninstallMode());
}

// Without a RootPath value the manager offers the default under Program Files and lets the caller
// choose another. With the value present it reports that path, and IsRootPathFixed tells the
// caller that the choice is made.
TEST_F(SetupManager, RootPathFromRegistryIsFixed) {
  {
    FixturePackage pkg;
    CSetupManager engine(pkg.Root(), false);
    char programFiles[MAX_PATH] = {};
    ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_EQ(std::string(programFiles) + "\\VINTRAL\\Orvo Suite III\\", engine.GetRootPath());
    EXPECT_FALSE(engine.IsRootPathFixed());
    engine.SetRootPath("D:\\Chosen\\Orvo Suite III\\");
    EXPECT_EQ("D:\\Chosen\\Orvo Suite III\\", engine.GetRootPath());
  }
  SetString(kSuiteKeyPath, "RootPath", "E:\\Fixed\\");
  FixturePackage pkg;
  CSetupManager engine(pkg.Root(), false);
  EXPECT_EQ("E:\\Fixed\\", engine.GetRootPath());
  EXPECT_TRUE(engine.IsRootPathFixed());
}

TEST_F(SetupManager, UninstallModeListsRegisteredApplications) {
  orvotest::TempDir installed;
  FakeInstalled(installed, "Alpha", "2.0");
  FakeInstalled(installed, "Keystone", "3.0.5");
  // Has a valid installed copy but no Uninstall value, so it is neither counted nor listed.
  FakeInstalled(installed, "NoUninstaller", "1.0", false);
  SetString(std::string(suite::kSuiteKey) + "NoCopy", "Uninstall", installed.Path() + "x.exe");
  // Points to a folder that is never made: the application counts as registered, but there is no
  // description to build a record from.
  SetString(std::string(suite::kSuiteKey) + "NoCopy", "AppSetup", installed.Path() + "NoCopy");
  HKEY version = nullptr;
  // A sub-key named after a version, with no values in it, sits beside the applications' sub-keys
  // and must not be taken for one.
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + "3.00.12").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &version, nullptr));
  ::RegCloseKey(version);

  FixturePackage pkg;
  // Present in the package only; the uninstall list comes from the registry, so this one must not
  // appear.
  pkg.AddApp(FixtureApp("Ignored", AppSetupIniText("Ignored", "1.0")));
  CSetupManager engine(pkg.Root(), true);
  ASSERT_TRUE(engine.IsLoaded());
  EXPECT_TRUE(engine.IsUninstallMode());
  // Alpha, the Keystone and NoCopy (registered, though its description is gone); not NoUninstaller.
  EXPECT_EQ(3, engine.RegisteredAppCount());
  ASSERT_EQ(1u, engine.GetAppCount());
  const _ORVO_SUITE_APP_INFOW alpha = engine.GetAppInfo(0);
  EXPECT_STREQ(L"Alpha", alpha.szName);
  EXPECT_STREQ(L"2.0", alpha.szVersion);
  // In uninstall mode the record is read from the installed copy itself, so both versions are the
  // same text.
  EXPECT_STREQ(L"2.0", alpha.szInstalledVersion);
  EXPECT_STREQ(L"", alpha.szSetupPath);
  const _ORVO_SUITE_APP_INFOW keystone = engine.GetKeystoneInfo();
  // Unlike an install, an uninstall fills the slot with a name but no setup path, so an empty path
  // does not mean here that the central application is absent.
  EXPECT_STREQ(L"Keystone", keystone.szName);
  EXPECT_STREQ(L"", keystone.szSetupPath);
}

TEST_F(SetupManager, UninstallModeWithoutApplicationsListsNothing) {
  FixturePackage pkg;
  // Reading the install root creates the suite key first, so a machine without the suite lists nothing
  // rather than ending the process.
  {
    CSetupManager engine(pkg.Root(), true);
    EXPECT_TRUE(engine.IsLoaded());
    EXPECT_EQ(0u, engine.GetAppCount());
    EXPECT_EQ(0, engine.RegisteredAppCount());  // the suite is not installed
  }
  HKEY version = nullptr;
  // Second round: the suite key now holds a sub-key, but only a version's. The manager must pass
  // over it and still load with an empty list.
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(suite::kSuiteKey) + "3.00.12").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &version, nullptr));
  ::RegCloseKey(version);
  CSetupManager engine(pkg.Root(), true);
  EXPECT_TRUE(engine.IsLoaded());
  EXPECT_EQ(0u, engine.GetAppCount());
  EXPECT_STREQ(L"", engine.GetKeystoneInfo().szName);
}

TEST_F(SetupManager, CopySetupIniReplacesTheInstallShieldInformation) {
  char programFiles[MAX_PATH] = {};
  ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
  // The folder is fixed and does not follow the UUID in the description: both applications below
  // give {X}, and the copy still goes to this one.
  const std::string folder =
      std::string(programFiles) + "\\InstallShield Installation Information\\{E6931688-DA2B-4E16-8539-3D323D69C677}\\";
  const std::string target = folder + "setup.ini";

  FixturePackage pkg;
  pkg.AddApp(
      FixtureApp("WithIni", AppSetupIniText("WithIni", "1.0", "UUID={X}\r\n")).SetupIni("[Startup]\r\nNew=1\r\n"));
  pkg.AddApp({"WithoutIni", AppSetupIniText("WithoutIni", "1.0", "UUID={X}\r\n")});
  CSetupManager engine(pkg.Root(), false);
  // Finds an application's index by name, since the order of the scan is not promised; -1 means
  // not listed, which the checks below turn into a failure before the index is used.
  const auto index = [&engine](const wchar_t* name) {
    for (uint32_t i = 0; i < engine.GetAppCount(); ++i) {
      if (std::wstring(engine.GetAppInfo(static_cast<int32_t>(i)).szName) == name) return static_cast<int32_t>(i);
    }
    return -1;
  };
  ASSERT_GE(index(L"WithIni"), 0);
  ASSERT_GE(index(L"WithoutIni"), 0);

  // Without the InstallShield folder the copy quietly does nothing.
  orvotest::RemoveTree(folder);
  // The folder is missing at this point, and the copy must not create it.
  engine.CopySetupIni(index(L"WithIni"));
  EXPECT_FALSE(orvotest::FileExists(target));

  orvotest::MakeFolders(folder);
  orvotest::WriteTextFile(target, "old");
  // An application without a setup.ini leaves the old file untouched; only the next call, for one
  // that has it, replaces the text.
  engine.CopySetupIni(index(L"WithoutIni"));
  EXPECT_EQ("old", orvotest::ReadTextFile(target));
  engine.CopySetupIni(index(L"WithIni"));
  EXPECT_EQ("[Startup]\r\nNew=1\r\n", orvotest::ReadTextFile(target));
  orvotest::RemoveTree(std::string(programFiles) + "\\InstallShield Installation Information");
}

}  // namespace
