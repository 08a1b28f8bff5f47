// The package's programs and libraries: held against change from their check until they are used, and,
// under a signed reference program, used only when signed with its certificate.
#include "engine/PackageFile.h"

#include <gtest/gtest.h>
#include <windows.h>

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

// Two certificates of the test's own, shared by the file's tests: making one costs a key.
class PackageFileTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!CodeSigner::Available()) return;
    s_vendor = std::make_unique<CodeSigner>("Vintral Test Signing");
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

  // A copy of a built program (or library) as name in the test's folder, signed by signer (null: unsigned).
  std::string Copy(const std::string& built, const std::string& name, const CodeSigner* signer) {
    const std::string path = m_temp.Path() + name;
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    EXPECT_TRUE(CopyFileTo(BinDir() + built, path));
    if (signer != nullptr) {
      EXPECT_TRUE(signer->Sign(path)) << path;
    }
    return path;
  }

  static std::unique_ptr<CodeSigner> s_vendor;
  static std::unique_ptr<CodeSigner> s_other;
  TempDir m_temp;
  PackageRefusalHandler m_previous = nullptr;
};

std::unique_ptr<CodeSigner> PackageFileTest::s_vendor;
std::unique_ptr<CodeSigner> PackageFileTest::s_other;

enum class Made { kVendor, kOther, kUnsigned, kVendorChanged };

struct CheckCase {
  const char* name;
  const char* built;
  Made made;
  const wchar_t* reason;  // empty: passes
};

const CheckCase kCheckCases[] = {
    {"VendorProgram", "InstDrv.exe", Made::kVendor, L""},
    {"VendorLibrary", "VnAcpi.dll", Made::kVendor, L""},
    {"OtherCertificate", "InstDrv.exe", Made::kOther, L"it is signed with another certificate than Setup.exe"},
    {"Unsigned", "VnAcpi.dll", Made::kUnsigned, L"it carries no signature"},
    {"ChangedAfterSigning", "InstDrv.exe", Made::kVendorChanged,
     L"its signature is not valid (0x80096010: the file was changed after it was signed)"},
};

TEST_F(PackageFileTest, UnderASignedProgramOnlyItsCertificatePasses) {
  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", s_vendor.get())));
  ASSERT_TRUE(trust.Signed()) << Narrow(trust.Description());
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    const CodeSigner* signer = c.made == Made::kOther      ? s_other.get()
                               : c.made == Made::kUnsigned ? nullptr
                                                           : s_vendor.get();
    const std::string path = Copy(c.built, std::string(c.name) + "\\" + c.built, signer);
    // Past the headers and the signature's own place: a byte of the code.
    if (c.made == Made::kVendorChanged) {
      ASSERT_TRUE(FlipByte(path, 0x2000));
    }
    g_refusals.clear();
    const HeldPackageFile file(Widen(path), trust);
    const bool passes = std::wstring(c.reason).empty();
    EXPECT_EQ(passes, file.Usable());
    EXPECT_EQ(!passes, file.Refused());
    if (passes) {
      EXPECT_TRUE(g_refusals.empty());
    } else {
      EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), file.Error());
      ASSERT_EQ(1u, g_refusals.size());
      EXPECT_EQ(Widen(path), g_refusals[0].path);
      EXPECT_EQ(c.reason, g_refusals[0].reason);
      EXPECT_TRUE(AnyPackageFileRefused());
      // A refused file is not held: nothing keeps it from being replaced by a good one.
      EXPECT_TRUE(::DeleteFileW(Widen(path).c_str()));
    }
  }
}

TEST_F(PackageFileTest, AnUnsignedProgramChecksNoSignatures) {
  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", nullptr)));
  EXPECT_FALSE(trust.Signed());
  EXPECT_NE(std::wstring::npos, trust.Description().find(L"carries no signature"));
  const std::string changed = Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get());
  ASSERT_TRUE(FlipByte(changed, 0x2000));
  for (const std::string& path : {changed, Copy("VnAcpi.dll", "VnAcpi.dll", s_other.get())}) {
    const HeldPackageFile file(Widen(path), trust);
    EXPECT_TRUE(file.Usable()) << path;
  }
  EXPECT_TRUE(g_refusals.empty());
}

TEST_F(PackageFileTest, AProgramWhoseOwnSignatureIsBrokenTrustsNothing) {
  const std::string setup = Copy("SetupQuick.exe", "Setup.exe", s_vendor.get());
  ASSERT_TRUE(FlipByte(setup, 0x2000));
  const PackageTrust trust(Widen(setup));
  EXPECT_TRUE(trust.Signed());
  const HeldPackageFile file(Widen(Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get())), trust);
  EXPECT_TRUE(file.Refused());
  ASSERT_EQ(1u, g_refusals.size());
  EXPECT_EQ(L"Setup.exe's own signature is not valid", g_refusals[0].reason);
}

TEST_F(PackageFileTest, AHeldFileCannotBeChangedReplacedOrDeletedYetStarts) {
  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", s_vendor.get())));
  const std::string path = Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get());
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

TEST_F(PackageFileTest, ACertificateNoRootVouchesForCountsOnlyAsSetupsOwn) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not build certificate chains: its answer is valid, not an untrusted root";
  const std::string vendorSigned = Copy("InstDrv.exe", "InstDrv.exe", s_vendor.get());
  const rook::ScopedHandle file(
      ::CreateFileW(Widen(vendorSigned).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);
  const rook::FileSignature signature = rook::CheckFileSignature(file.Get(), Widen(vendorSigned));
  EXPECT_EQ(rook::SignatureState::kUntrustedRoot, signature.state);
  EXPECT_FALSE(signature.signerCertificate.empty());

  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", s_vendor.get())));
  EXPECT_TRUE(HeldPackageFile(Widen(vendorSigned), trust).Usable());
  EXPECT_TRUE(HeldPackageFile(Widen(Copy("InstDrv.exe", "other\\InstDrv.exe", s_other.get())), trust).Refused());
}

// Windows refuses to rename a folder while a file below it is open: the held file's path cannot be
// redirected by moving its folder away and putting another in its place.
TEST_F(PackageFileTest, TheFolderOfAHeldFileCannotBeMovedAway) {
  if (UnderWine()) GTEST_SKIP() << "Wine renames a folder whose files are open; Windows does not";
  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", s_vendor.get())));
  const std::string path = Copy("InstDrv.exe", "pkg\\InstDrv.exe", s_vendor.get());
  HeldPackageFile file(Widen(path), trust);
  ASSERT_TRUE(file.Usable());
  EXPECT_FALSE(::MoveFileW(Widen(m_temp.Path() + "pkg").c_str(), Widen(m_temp.Path() + "moved").c_str()));
  file.Release();
  EXPECT_TRUE(::MoveFileW(Widen(m_temp.Path() + "pkg").c_str(), Widen(m_temp.Path() + "moved").c_str()));
}

TEST_F(PackageFileTest, AMissingFileIsNoRefusal) {
  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", s_vendor.get())));
  const HeldPackageFile file(Widen(m_temp.Path() + "missing.exe"), trust);
  EXPECT_FALSE(file.Usable());
  EXPECT_FALSE(file.Refused());
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), file.Error());
  EXPECT_TRUE(g_refusals.empty());
}

TEST_F(PackageFileTest, TheTreeCheckFindsEveryProgramAndLibraryInAHeldFolder) {
  const PackageTrust trust(Widen(Copy("SetupQuick.exe", "Setup.exe", s_vendor.get())));
  (void)Copy("InstDrv.exe", "tree\\DrvResource\\VNIO2\\InstDrv.exe", s_vendor.get());
  (void)Copy("VnAcpi.dll", "tree\\VnAcpi.dll", s_vendor.get());
  ASSERT_TRUE(WriteTextFile(m_temp.Path() + "tree\\version.ini", "[common]\r\n"));
  const std::string tree = m_temp.Path() + "tree";
  // The uninstaller copy is checked while its folder is held without delete sharing.
  HeldFolder held(tree);
  ASSERT_TRUE(held.Held());
  EXPECT_TRUE(CheckPackageTree(Widen(tree + "\\"), trust));
  EXPECT_TRUE(g_refusals.empty());

  // A library deep down, its extension in capitals; the refusal is logged, not told: nothing was to run.
  const std::string deep = Copy("AppSupportYes.dll", "tree\\Beta\\AppSetup\\Support.DLL", s_other.get());
  EXPECT_FALSE(CheckPackageTree(Widen(tree + "\\"), trust));
  EXPECT_TRUE(g_refusals.empty());
  ASSERT_TRUE(::DeleteFileW(Widen(deep).c_str()));
  EXPECT_TRUE(CheckPackageTree(Widen(tree + "\\"), trust));

  // An unsigned program asks for no signatures: nothing is checked.
  g_refusals.clear();
  EXPECT_TRUE(CheckPackageTree(Widen(tree + "\\"), PackageTrust(Widen(Copy("SetupQuick.exe", "Plain.exe", nullptr)))));
  EXPECT_TRUE(g_refusals.empty());
}

}  // namespace
