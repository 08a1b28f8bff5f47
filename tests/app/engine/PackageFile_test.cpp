// The package's files: held against change from their check until they are used, and, under a built-in
// package signer, used only when the package's list (signed with that signer's certificate) names them with
// the digest they have, programs and libraries only when signed with that certificate too.
#include "engine/PackageFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/FolderOperations.h"
#include "support/CodeSigner.h"
#include "support/TestUtil.h"
#include "system/Authenticode.h"
#include "system/UniqueHandle.h"

using namespace orvotest;

namespace {

struct Refusal {
  std::wstring path, reason;
};
std::vector<Refusal> g_refusals;
void RecordRefusal(const std::wstring& path, const std::wstring& reason) { g_refusals.push_back({path, reason}); }

rook::ScopedHandle OpenForReading(const std::string& path) {
  return rook::ScopedHandle(
      ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The build's package signer and a certificate of the test's own, shared by the file's tests: making one
// costs a key. Each test builds a package below its folder.
class PackageFileTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!CodeSigner::Available()) return;
    s_vendor = std::make_unique<CodeSigner>();
    s_other = std::make_unique<CodeSigner>("Someone Else");
  }
  static void TearDownTestSuite() {
    s_vendor.reset();
    s_other.reset();
  }
  void SetUp() override {
    if (!CodeSigner::Available()) GTEST_SKIP() << "openssl or osslsigncode missing on the host";
    ASSERT_TRUE(s_vendor->Ready() && s_other->Ready());
    g_refusals.clear();
    m_previous = SetPackageRefusalHandler(&RecordRefusal);
  }
  void TearDown() override { (void)SetPackageRefusalHandler(m_previous); }

  // The package's root, ending in a backslash.
  std::string Root() const { return m_temp.Path() + "pkg\\"; }
  // A copy of a built program (or library) at a path below the root, signed by signer (null: unsigned).
  std::string Copy(const std::string& built, const std::string& relative, const CodeSigner* signer) {
    const std::string path = Root() + relative;
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    EXPECT_TRUE(CopyFileTo(BinDir() + built, path));
    if (signer != nullptr) {
      EXPECT_TRUE(signer->Sign(path)) << path;
    }
    return path;
  }
  std::string Write(const std::string& relative, const std::string& text) {
    const std::string path = Root() + relative;
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    EXPECT_TRUE(WriteTextFile(path, text));
    return path;
  }
  // The package's list of what is there now, signed by signer (null: unsigned).
  void MakeList(const CodeSigner* signer = s_vendor.get()) {
    ASSERT_TRUE(s_vendor->MakeList(Root(), false));
    if (signer != nullptr) {
      ASSERT_TRUE(signer->Sign(Root() + "PackageList.dll"));
    }
  }
  static PackageTrust SignedTrust(const std::string& root) {
    return PackageTrust(CodeSigner::BuiltInThumbprint(), Widen(root));
  }

  static std::unique_ptr<CodeSigner> s_vendor;
  static std::unique_ptr<CodeSigner> s_other;
  TempDir m_temp;
  PackageRefusalHandler m_previous = nullptr;
};

std::unique_ptr<CodeSigner> PackageFileTest::s_vendor;
std::unique_ptr<CodeSigner> PackageFileTest::s_other;

enum class Made { kVendor, kOther, kUnsigned };
// What happens to the package after its files were signed.
enum class Then {
  kNothing,
  kChangedBeforeListing,  // a byte of the code changed, then the list made
  kChangedAfterListing,   // the list made, then a byte changed
  kAddedAfterListing,     // the file itself is put there after the list was made
  kLibraryPlantedBeside,  // a library beside it after the list was made
  kSettingsChangedBeside  // its Setup.ini changed after the list was made
};

struct CheckCase {
  const char* name;
  const char* built;
  Made made;
  Then then;
  const wchar_t* reason;  // empty: passes; "%s" stands for the case's folder
};

const CheckCase kCheckCases[] = {
    {"VendorProgram", "InstDrv.exe", Made::kVendor, Then::kNothing, L""},
    {"VendorLibrary", "VnAcpi.dll", Made::kVendor, Then::kNothing, L""},
    {"OtherCertificate", "InstDrv.exe", Made::kOther, Then::kNothing,
     L"it is signed with another certificate than the package's signer"},
    {"Unsigned", "VnAcpi.dll", Made::kUnsigned, Then::kNothing, L"it carries no signature"},
    {"ChangedAfterSigning", "InstDrv.exe", Made::kVendor, Then::kChangedBeforeListing,
     L"its signature is not valid (0x80096010: the file was changed after it was signed)"},
    {"ChangedAfterListing", "InstDrv.exe", Made::kVendor, Then::kChangedAfterListing,
     L"it differs from the package's list (SHA-256)"},
    {"NotListed", "InstDrv.exe", Made::kVendor, Then::kAddedAfterListing, L"it is not on the package's list"},
    {"LibraryBeside", "InstDrv.exe", Made::kVendor, Then::kLibraryPlantedBeside,
     L"beside it, %s\\Sub\\version.dll is not on the package's list"},
    {"SettingsBeside", "InstDrv.exe", Made::kVendor, Then::kSettingsChangedBeside,
     L"beside it, %s\\Setup.ini differs from the package's list (SHA-256)"},
};

std::wstring ReasonOf(const CheckCase& c) {
  std::wstring reason = c.reason;
  const size_t at = reason.find(L"%s");
  if (at != std::wstring::npos) reason.replace(at, 2, Widen(c.name));
  return reason;
}

TEST_F(PackageFileTest, UnderTheBuiltInSignerOnlyListedUnchangedFilesSignedWithItsCertificatePass) {
  (void)Copy("SetupQuickSigned.exe", "Setup.exe", s_vendor.get());
  std::vector<std::string> paths;
  for (const CheckCase& c : kCheckCases) {
    const CodeSigner* signer = c.made == Made::kOther      ? s_other.get()
                               : c.made == Made::kUnsigned ? nullptr
                                                           : s_vendor.get();
    const std::string relative = std::string(c.name) + "\\" + c.built;
    paths.push_back(c.then == Then::kAddedAfterListing ? Root() + relative : Copy(c.built, relative, signer));
    (void)Write(std::string(c.name) + "\\Setup.ini", "[Startup]\r\n");
    // Past the headers and the signature's own place: a byte of the code.
    if (c.then == Then::kChangedBeforeListing) {
      ASSERT_TRUE(FlipByte(paths.back(), 0x2000));
    }
  }
  MakeList();
  for (const CheckCase& c : kCheckCases) {
    const std::string folder = std::string(c.name) + "\\";
    if (c.then == Then::kChangedAfterListing) {
      ASSERT_TRUE(FlipByte(Root() + folder + c.built, 0x2000));
    }
    if (c.then == Then::kAddedAfterListing) (void)Copy(c.built, folder + c.built, s_vendor.get());
    if (c.then == Then::kLibraryPlantedBeside) (void)Copy("OrvoCanary.dll", folder + "Sub\\version.dll", nullptr);
    if (c.then == Then::kSettingsChangedBeside) (void)Write(folder + "Setup.ini", "[Startup]\r\nCmdLine=/x\r\n");
  }
  const PackageTrust trust = SignedTrust(Root());
  ASSERT_TRUE(trust.Signed());
  EXPECT_NE(std::wstring::npos,
            trust.Description().find(L"names " + std::to_wstring(2 * std::size(kCheckCases)) + L" files"))
      << Narrow(trust.Description());
  for (size_t i = 0; i < std::size(kCheckCases); ++i) {
    const CheckCase& c = kCheckCases[i];
    SCOPED_TRACE(c.name);
    g_refusals.clear();
    const HeldPackageFile file(Widen(paths[i]), trust);
    const std::wstring reason = ReasonOf(c);
    const bool passes = reason.empty();
    EXPECT_EQ(passes, file.Usable());
    EXPECT_EQ(!passes, file.Refused());
    if (passes) {
      EXPECT_TRUE(g_refusals.empty());
    } else {
      EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), file.Error());
      ASSERT_EQ(1u, g_refusals.size());
      EXPECT_EQ(Widen(paths[i]), g_refusals[0].path);
      EXPECT_EQ(reason, g_refusals[0].reason);
      EXPECT_TRUE(AnyPackageFileRefused());
      // A refused file is not held: nothing keeps it from being replaced by a good one.
      EXPECT_TRUE(::DeleteFileW(Widen(paths[i]).c_str()));
    }
  }
}

TEST_F(PackageFileTest, ABuildWithoutASignerChecksNothing) {
  const std::string changed = Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get());
  ASSERT_TRUE(FlipByte(changed, 0x2000));
  const std::string other = Copy("VnAcpi.dll", "VnAcpi.dll", s_other.get());
  const PackageTrust trust("", Widen(Root()));
  EXPECT_FALSE(trust.Signed());
  EXPECT_NE(std::wstring::npos, trust.Description().find(L"This build names no package signer"));
  EXPECT_NE(std::wstring::npos, trust.Description().find(L"whoever can change the package folder decides what runs"));
  for (const std::string& path : {changed, other}) {
    const HeldPackageFile file(Widen(path), trust);
    EXPECT_TRUE(file.Usable()) << path;
    EXPECT_EQ(ListedFile::kUnchecked, trust.CheckListed(Widen(path.substr(Root().size())), OpenForReading(path).Get()));
  }
  EXPECT_TRUE(CheckPackageTree(Widen(Root()), trust));
  EXPECT_TRUE(g_refusals.empty());
}

// What makes the list itself not believed; then no file of the package is used.
enum class ListFault { kUnsigned, kOtherCertificate, kMissing, kChangedAfterSigning, kNotALibrary };

struct ListCase {
  const char* name;
  ListFault fault;
  const wchar_t* why;
};

const ListCase kListCases[] = {
    {"Unsigned", ListFault::kUnsigned, L"it carries no signature"},
    {"OtherCertificate", ListFault::kOtherCertificate,
     L"it is signed with another certificate than the package's signer"},
    {"Missing", ListFault::kMissing, L"it could not be opened (system error 2)"},
    {"ChangedAfterSigning", ListFault::kChangedAfterSigning, L"its signature is not valid (0x80096010"},
    {"NotALibrary", ListFault::kNotALibrary, L"it carries no signature"},
};

TEST_F(PackageFileTest, TheListIsBelievedOnlyWhenSignedWithTheBuiltInSignersCertificate) {
  const std::string program = Copy("InstDrv.exe", "DrvResource\\VNIO2\\InstDrv.exe", s_vendor.get());
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    ::DeleteFileW(Widen(Root() + "PackageList.dll").c_str());
    if (c.fault == ListFault::kNotALibrary) {
      (void)Write("PackageList.dll", "OrvoPackageList 1\r\n");
    } else if (c.fault != ListFault::kMissing) {
      MakeList(c.fault == ListFault::kUnsigned           ? nullptr
               : c.fault == ListFault::kOtherCertificate ? s_other.get()
                                                         : s_vendor.get());
    }
    // In the list's own text, past the headers.
    if (c.fault == ListFault::kChangedAfterSigning) {
      ASSERT_TRUE(FlipByte(Root() + "PackageList.dll", 0x260));
    }
    const PackageTrust trust = SignedTrust(Root());
    EXPECT_TRUE(trust.Signed());
    EXPECT_NE(std::wstring::npos, trust.Description().find(L"is not valid (" + std::wstring(c.why)))
        << Narrow(trust.Description());
    EXPECT_EQ(ListedFile::kNotListed,
              trust.CheckListed(L"DrvResource\\VNIO2\\InstDrv.exe", OpenForReading(program).Get()));
    g_refusals.clear();
    EXPECT_TRUE(HeldPackageFile(Widen(program), trust).Refused());
    ASSERT_EQ(1u, g_refusals.size());
    EXPECT_EQ(L"the package's list is not valid", g_refusals[0].reason);
  }
}

TEST_F(PackageFileTest, ListedPathsCompareAsTheFileSystemDoes) {
  const std::string program = Copy("InstDrv.exe", "DrvResource\\VNIO2\\InstDrv.exe", s_vendor.get());
  const std::string settings = Write("Beta\\AppSetup\\Setup.ini", "[Startup]\r\n");
  MakeList();
  const PackageTrust trust = SignedTrust(Root());
  const rook::ScopedHandle programFile = OpenForReading(program);
  const rook::ScopedHandle settingsFile = OpenForReading(settings);
  const struct {
    const wchar_t* path;
    HANDLE file;
    ListedFile listed;
  } cases[] = {
      {L"DrvResource\\VNIO2\\InstDrv.exe", programFile.Get(), ListedFile::kListed},
      {L"drvresource/vnio2/INSTDRV.EXE", programFile.Get(), ListedFile::kListed},
      {L"Beta\\AppSetup\\Setup.ini", settingsFile.Get(), ListedFile::kListed},
      // Another file's bytes under a listed name.
      {L"Beta\\AppSetup\\Setup.ini", programFile.Get(), ListedFile::kDiffers},
      {L"DrvResource\\VNIO2\\..\\VNIO2\\InstDrv.exe", programFile.Get(), ListedFile::kNotListed},
      {L"\\DrvResource\\VNIO2\\InstDrv.exe", programFile.Get(), ListedFile::kNotListed},
      {L"DrvResource\\\\VNIO2\\InstDrv.exe", programFile.Get(), ListedFile::kNotListed},
      {L"DrvResource\\VNIO3\\InstDrv.exe", programFile.Get(), ListedFile::kNotListed},
      {L"PackageList.dll", programFile.Get(), ListedFile::kNotListed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.listed, trust.CheckListed(c.path, c.file)) << Narrow(c.path);
  }
  // Read through the handle from its first byte, wherever its pointer stands.
  ASSERT_NE(INVALID_SET_FILE_POINTER, ::SetFilePointer(programFile.Get(), 100, nullptr, FILE_BEGIN));
  EXPECT_EQ(ListedFile::kListed, trust.CheckListed(L"DrvResource\\VNIO2\\InstDrv.exe", programFile.Get()));
}

TEST_F(PackageFileTest, AHeldFileCannotBeChangedReplacedOrDeletedYetStarts) {
  const std::string path = Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get());
  MakeList();
  const PackageTrust trust = SignedTrust(Root());
  const std::wstring wide = Widen(path);
  HeldPackageFile file(wide, trust);
  ASSERT_TRUE(file.Usable());

  // Whoever else tries, between the check and the start.
  const rook::ScopedHandle writer(::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
  EXPECT_FALSE(::DeleteFileW(wide.c_str()));
  EXPECT_FALSE(::MoveFileW(wide.c_str(), (wide + L".old").c_str()));
  EXPECT_FALSE(::CopyFileW(Widen(BinDir() + "kpIns.exe").c_str(), wide.c_str(), FALSE));

  // The system still opens it to start it.
  EXPECT_EQ(0, RunAndWait(path, "-i"));

  file.Release();
  EXPECT_TRUE(::MoveFileW(wide.c_str(), (wide + L".old").c_str()));
}

// Wine's trust provider builds no chain to a root: a self-signed certificate reads as valid there.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(PackageFileTest, ACertificateNoRootVouchesForCountsOnlyAsTheBuiltInOne) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not build certificate chains: its answer is valid, not an untrusted root";
  const std::string vendorSigned = Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get());
  const std::string otherSigned = Copy("InstDrv.exe", "other\\InstDrv.exe", s_other.get());
  MakeList();
  const rook::FileSignature signature =
      rook::CheckFileSignature(OpenForReading(vendorSigned).Get(), Widen(vendorSigned));
  EXPECT_EQ(rook::SignatureState::kUntrustedRoot, signature.state);
  EXPECT_FALSE(signature.signerCertificate.empty());

  const PackageTrust trust = SignedTrust(Root());
  EXPECT_TRUE(HeldPackageFile(Widen(vendorSigned), trust).Usable());
  EXPECT_TRUE(HeldPackageFile(Widen(otherSigned), trust).Refused());
}

// Windows refuses to rename a folder while a file below it is open: the held file's path cannot be
// redirected by moving its folder away and putting another in its place.
TEST_F(PackageFileTest, TheFolderOfAHeldFileCannotBeMovedAway) {
  if (UnderWine()) GTEST_SKIP() << "Wine renames a folder whose files are open; Windows does not";
  const std::string path = Copy("InstDrv.exe", "sub\\InstDrv.exe", s_vendor.get());
  MakeList();
  const PackageTrust trust = SignedTrust(Root());
  HeldPackageFile file(Widen(path), trust);
  ASSERT_TRUE(file.Usable());
  EXPECT_FALSE(::MoveFileW(Widen(Root() + "sub").c_str(), Widen(Root() + "moved").c_str()));
  file.Release();
  EXPECT_TRUE(::MoveFileW(Widen(Root() + "sub").c_str(), Widen(Root() + "moved").c_str()));
}

TEST_F(PackageFileTest, AMissingFileIsNoRefusal) {
  (void)Write("version.ini", "[common]\r\n");
  MakeList();
  const HeldPackageFile file(Widen(Root() + "missing.exe"), SignedTrust(Root()));
  EXPECT_FALSE(file.Usable());
  EXPECT_FALSE(file.Refused());
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), file.Error());
  EXPECT_TRUE(g_refusals.empty());
}

TEST_F(PackageFileTest, TheTreeCheckHoldsEveryFileOfACopyToTheList) {
  (void)Copy("SetupQuickSigned.exe", "Setup.exe", s_vendor.get());
  (void)Copy("InstDrv.exe", "DrvResource\\VNIO2\\InstDrv.exe", s_vendor.get());
  (void)Copy("VnAcpi.dll", "VnAcpi.dll", s_vendor.get());
  (void)Write("version.ini", "[common]\r\n");
  MakeList();
  const PackageTrust trust = SignedTrust(Root());
  // The uninstaller copy: the same files elsewhere, checked while its folder is held without delete sharing.
  const std::string tree = m_temp.Path() + "tree";
  for (const char* file :
       {"Setup.exe", "DrvResource\\VNIO2\\InstDrv.exe", "VnAcpi.dll", "version.ini", "PackageList.dll"}) {
    MakeFolders((tree + "\\" + file).substr(0, (tree + "\\" + file).find_last_of('\\')));
    ASSERT_TRUE(CopyFileTo(Root() + file, tree + "\\" + file));
  }
  HeldFolder held(tree);
  ASSERT_TRUE(held.Held());
  EXPECT_TRUE(CheckPackageTree(Widen(tree + "\\"), trust));

  // Each fault alone, undone before the next: nothing of it is told to the refusal handler (nothing was to run).
  const std::string deep = tree + "\\Beta\\AppSetup\\Support.DLL";
  const struct {
    const char* name;
    std::function<void()> make, undo;
  } faults[] = {
      {"a library not on the list, deep down",
       [&] {
         MakeFolders(tree + "\\Beta\\AppSetup");
         ASSERT_TRUE(CopyFileTo(BinDir() + "AppSupportYes.dll", deep));
       },
       [&] { ASSERT_TRUE(::DeleteFileW(Widen(deep).c_str())); }},
      {"a settings file not on the list", [&] { ASSERT_TRUE(WriteTextFile(tree + "\\Extra.ini", "[x]\r\n")); },
       [&] { ASSERT_TRUE(::DeleteFileW(Widen(tree + "\\Extra.ini").c_str())); }},
      {"a listed settings file changed",
       [&] { ASSERT_TRUE(WriteTextFile(tree + "\\version.ini", "[common]\r\nlangid=0419\r\n")); },
       [&] { ASSERT_TRUE(WriteTextFile(tree + "\\version.ini", "[common]\r\n")); }},
      {"the copy's list unsigned",
       [&] { ASSERT_TRUE(CopyFileTo(BinDir() + "OrvoCanary.dll", tree + "\\PackageList.dll")); },
       [&] { ASSERT_TRUE(CopyFileTo(Root() + "PackageList.dll", tree + "\\PackageList.dll")); }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    fault.make();
    EXPECT_FALSE(CheckPackageTree(Widen(tree + "\\"), trust));
    fault.undo();
    EXPECT_TRUE(CheckPackageTree(Widen(tree + "\\"), trust));
  }
  EXPECT_TRUE(g_refusals.empty());
}

}  // namespace
