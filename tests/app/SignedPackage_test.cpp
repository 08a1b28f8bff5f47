// A setup program built with a package signer runs and loads only what the package's list, signed with that
// signer's certificate, names as it is, and only programs and libraries signed with that certificate: a
// package the vendor signed whole installs; a setup changed by one byte, signed by someone else, not signed,
// not listed or with a library planted beside it never starts. What Setup.exe's own file says does not
// matter: the signer is built in. A build that names no signer (the test and demo builds) checks nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/RegUnInstall.h"
#include "engine/SuiteKeys.h"
#include "fileutl/WinFileFind.h"
#include "support/CodeSigner.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/SuiteState.h"
#include "support/TestUtil.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;
constexpr char kBeta[] = "Beta\\AppSetup\\Setup.exe";
constexpr char kKpIns[] = "DrvResource\\KPRT\\kpIns.exe";

// What differs from a package the vendor signed whole, with its list, for a build with the vendor's signer.
enum class Change {
  kNone,
  kUnsignedBuild,            // an unsigned build; Beta's setup signed by someone else, no list at all
  kBetaOneByte,              // one byte of Beta's setup changed after signing and listing
  kBetaOtherCertificate,     // Beta's setup signed by another certificate
  kBetaUnsigned,             // Beta's setup not signed
  kLibraryBesideBeta,        // an unsigned library, not listed, beside Beta's signed setup, which loads it
  kKpInsUnsigned,            // a driver installer of the start-up not signed
  kKpInsNotListed,           // a driver installer of the start-up signed, but missing from the list
  kVnAcpiOtherCertificate,   // the board library signed by another certificate
  kServiceOtherCertificate,  // the helper service's program, which COM starts, signed by another certificate
  kListOtherCertificate,     // the list signed by another certificate
  kSetupReplaced,            // Setup.exe renamed away and an unsigned build put in its place as it starts
  kSetupReplacedMidRun,      // the same while Keystone's setup runs; Beta's setup signed by another certificate
};

struct Case {
  const char* name;
  Change change;
  const char* args;
  int exitCode;
  std::vector<std::string> setupsRun;
  const char* logLine;    // a part of a line of the log
  const char* boxFile;    // window mode: the refusal's box "Error" names this file of the package; null: no box
  const wchar_t* boxWhy;  // and says why
  bool install;           // window mode: Install, OK on the popup that names Orvo Beta, then No
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kAll = {"Keystone", "Alpha", "Beta", "Gamma"};
const std::vector<std::string> kAllButBeta = {"Keystone", "Alpha", "Gamma"};
const std::vector<std::string> kNone = {};

const Case kCases[] = {
    {"AllSigned", Change::kNone, "-s -a", 3010, kAll, "PackageList.dll is, and names ", nullptr, nullptr, false},
    {"UnsignedBuildChecksNothing", Change::kUnsignedBuild, "-s -a", 3010, kAll,
     "This build names no package signer: the package's programs and libraries are held while they are used, but "
     "neither their signatures nor a list of the package's files are checked; whoever can change the package "
     "folder decides what runs as administrator",
     nullptr, nullptr, false},
    {"OneByteChanged", Change::kBetaOneByte, "-s -a", 1603, kAllButBeta,
     "Beta\\AppSetup\\Setup.exe: it differs from the package's list (SHA-256)", nullptr, nullptr, false},
    {"OtherCertificate", Change::kBetaOtherCertificate, "-s -a", 1603, kAllButBeta,
     "Beta\\AppSetup\\Setup.exe: it is signed with another certificate than the package's signer", nullptr, nullptr,
     false},
    {"NotSigned", Change::kBetaUnsigned, "-s -a", 1603, kAllButBeta,
     "Beta: install failed: its setup program was refused: it, or a file beside it, is not on the package's signed "
     "list as it is, or it is not validly signed with the package signer's certificate",
     nullptr, nullptr, false},
    {"LibraryBesideASignedSetup", Change::kLibraryBesideBeta, "-s -a", 1603, kAllButBeta,
     "Beta\\AppSetup\\OrvoCanary.dll: it is not on the package's list", nullptr, nullptr, false},
    {"DriverInstallerNotSigned", Change::kKpInsUnsigned, "-s -a", 1603, kNone,
     "Exit code 1603: a program or library of the package is not listed or signed as the package must be; it was "
     "not used, and no application was installed or uninstalled",
     nullptr, nullptr, false},
    {"DriverInstallerNotListed", Change::kKpInsNotListed, "-s -a", 1603, kNone,
     "DrvResource\\KPRT\\kpIns.exe: it is not on the package's list", nullptr, nullptr, false},
    {"BoardLibraryOtherCertificate", Change::kVnAcpiOtherCertificate, "-s -a", 1603, kNone,
     "VnAcpi.dll: it is signed with another certificate than the package's signer", nullptr, nullptr, false},
    {"HelperServiceOtherCertificate", Change::kServiceOtherCertificate, "-s -a", 1603, kNone,
     "KprtSvc.exe: it is signed with another certificate than the package's signer", nullptr, nullptr, false},
    {"ListOtherCertificate", Change::kListOtherCertificate, "-s -a", 1603, kNone,
     "PackageList.dll is not valid (it is signed with another certificate than the package's signer): no program "
     "or library of the package is used",
     nullptr, nullptr, false},
    {"SetupReplacedAsItStarts", Change::kSetupReplaced, "-s -a", 1603, kNone,
     "\\Setup.exe: it differs from the package's list (SHA-256)", nullptr, nullptr, false},
    {"SetupReplacedMidRun", Change::kSetupReplacedMidRun, "-s -a", 1603, kAllButBeta,
     "Beta\\AppSetup\\Setup.exe: it is signed with another certificate than the package's signer", nullptr, nullptr,
     false},
    {"WindowDriverInstallerNotSigned", Change::kKpInsUnsigned, "", 1603, kNone,
     "Refused, never started or loaded: ", kKpIns, L"it carries no signature", false},
    {"WindowOneByteChanged", Change::kBetaOneByte, "", 1603, kAllButBeta,
     "Beta: install failed: its setup program was refused", kBeta, L"it differs from the package's list (SHA-256)",
     true},
};

class SignedPackage : public SetupProgramTest, public ::testing::WithParamInterface<Case> {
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

  static std::unique_ptr<CodeSigner> s_vendor;
  static std::unique_ptr<CodeSigner> s_other;
};

std::unique_ptr<CodeSigner> SignedPackage::s_vendor;
std::unique_ptr<CodeSigner> SignedPackage::s_other;

// Every program and library of the package, but those left out.
std::vector<std::string> ProgramsAndLibraries(const std::string& root, const std::vector<std::string>& leftOut) {
  std::vector<std::string> files;
  rook::WinDirTraverser walk;
  walk.Open(root.substr(0, root.size() - 1), true);
  for (; !walk.IsEnd(); walk.Next()) {
    const WIN32_FIND_DATAA& entry = walk.GetData();
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = entry.cFileName;
    const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
    if (extension != ".exe" && extension != ".dll") continue;
    const std::string path = walk.GetFolder() + "\\" + name;
    bool keep = true;
    for (const std::string& out : leftOut) keep = keep && path != root + out;
    if (keep) files.push_back(path);
  }
  return files;
}

TEST_P(SignedPackage, RunsOnlyWhatTheSignedListNamesAsItIs) {
  const Case& c = GetParam();
  if (!CodeSigner::Available()) GTEST_SKIP() << "openssl or osslsigncode missing on the host";
  ASSERT_TRUE(s_vendor->Ready() && s_other->Ready());
  MakePackage().AddStandardApps([&](const std::string& name) {
    if (c.change == Change::kLibraryBesideBeta && name == "Beta") return std::string("LoadLibrary=OrvoCanary.dll\r\n");
    // Long enough to swap Setup.exe while it runs.
    if (c.change == Change::kSetupReplacedMidRun && name == "Keystone") return std::string("RunMs=2000\r\n");
    return std::string();
  });
  const std::string root = Package().Root();
  if (c.change != Change::kUnsignedBuild) {
    ASSERT_TRUE(Package().Fixture().CopyProduct("SetupQuickSigned.exe", "Setup.exe"));
  }

  std::vector<std::string> leftOut;
  const bool betaOther = c.change == Change::kUnsignedBuild || c.change == Change::kBetaOtherCertificate ||
                         c.change == Change::kSetupReplacedMidRun;
  if (betaOther || c.change == Change::kBetaUnsigned) {
    leftOut = {kBeta};
  }
  if (c.change == Change::kKpInsUnsigned) leftOut = {kKpIns};
  if (c.change == Change::kVnAcpiOtherCertificate) leftOut = {"VnAcpi.dll"};
  if (c.change == Change::kServiceOtherCertificate) leftOut = {"DrvResource\\KPRT\\KprtSvc.exe"};
  const std::vector<std::string> files = ProgramsAndLibraries(root, leftOut);
  ASSERT_GE(files.size(), 10u);
  ASSERT_TRUE(s_vendor->Sign(files));
  if (betaOther) {
    ASSERT_TRUE(s_other->Sign(root + kBeta));
  }
  if (c.change == Change::kVnAcpiOtherCertificate) {
    ASSERT_TRUE(s_other->Sign(root + "VnAcpi.dll"));
  }
  if (c.change == Change::kServiceOtherCertificate) {
    ASSERT_TRUE(s_other->Sign(root + "DrvResource\\KPRT\\KprtSvc.exe"));
  }
  // The vendor's list, made as the packaging script makes it, once everything is signed.
  const TempDir aside;
  const std::string away = aside.Path() + "kpIns.exe";
  if (c.change == Change::kKpInsNotListed) {
    ASSERT_TRUE(::MoveFileA((root + kKpIns).c_str(), away.c_str()));
  }
  if (c.change != Change::kUnsignedBuild) {
    ASSERT_TRUE(s_vendor->MakeList(root, c.change != Change::kListOtherCertificate));
  }
  if (c.change == Change::kListOtherCertificate) {
    ASSERT_TRUE(s_other->Sign(root + "PackageList.dll"));
  }
  if (c.change == Change::kKpInsNotListed) {
    ASSERT_TRUE(::MoveFileA(away.c_str(), (root + kKpIns).c_str()));
  }
  // Past the headers: a byte of the code.
  if (c.change == Change::kBetaOneByte) {
    ASSERT_TRUE(FlipByte(root + kBeta, 0x2000));
  }
  if (c.change == Change::kLibraryBesideBeta) {
    ASSERT_TRUE(Package().Fixture().CopyProduct("OrvoCanary.dll", "Beta\\AppSetup\\OrvoCanary.dll"));
  }

  const bool window = std::string(c.args).empty();
  SetupRun& run = NewRun(window ? SetupRun::SystemBoxes::kAnswer : SetupRun::SystemBoxes::kLeave);
  if (c.change == Change::kSetupReplaced) {
    // Before any of its code runs: a running program's file can be renamed, and what now lies at its path is
    // another program, which carries no signature.
    ASSERT_TRUE(run.StartSuspended(Package().SetupExe(), c.args));
    ASSERT_TRUE(::MoveFileA(Package().SetupExe().c_str(), (root + "Setup.old").c_str()));
    ASSERT_TRUE(CopyFileTo(BinDir() + "SetupQuick.exe", Package().SetupExe()));
    ASSERT_TRUE(run.Resume());
  } else {
    ASSERT_TRUE(run.Start(Package().SetupExe(), c.args));
  }
  if (c.change == Change::kSetupReplacedMidRun) {
    ASSERT_TRUE(WaitUntil([&] { return !SetupsRun().empty(); }, kRunMs)) << "Keystone's setup did not start";
    ASSERT_TRUE(::MoveFileA(Package().SetupExe().c_str(), (root + "Setup.old").c_str()));
    ASSERT_TRUE(CopyFileTo(BinDir() + "SetupQuick.exe", Package().SetupExe()));
  }
  if (c.install) {
    HWND form = run.WaitForMainWindow(kRunMs);
    ASSERT_NE(nullptr, form) << "no main window";
    ASSERT_TRUE(ClickButton(FindChildById(form, ctlid::kInstall)));
    HWND popup = run.WaitForPopup(English(L"InstallFinishFailed") + L"\nOrvo Beta", kRunMs);
    ASSERT_NE(nullptr, popup) << "no finish popup naming Orvo Beta";
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
    popup = run.WaitForPopup(English(L"RebootTips1") + L"\n" + English(L"RebootTips2"), kRunMs);
    ASSERT_NE(nullptr, popup) << "no restart question";
    ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
  }
  EXPECT_EQ(c.exitCode, run.WaitForExit(kRunMs));

  EXPECT_EQ(c.setupsRun, SetupsRun());
  const RunLogFile log = FindRunLog(run.Pid());
  EXPECT_TRUE(log.Has(c.logLine)) << log.All();
  // Which rule holds is told once: the built-in one, whatever lies at Setup.exe's path.
  int rules = 0;
  int builtIn = 0;
  for (const std::string& line : log.lines) {
    if (line.find("The package must be signed with certificate " + CodeSigner::BuiltInThumbprint()) !=
        std::string::npos) {
      ++builtIn;
      ++rules;
    }
    if (line.find("This build names no package signer") != std::string::npos) ++rules;
  }
  EXPECT_EQ(1, rules) << log.All();
  EXPECT_EQ(c.change == Change::kUnsignedBuild ? 0 : 1, builtIn) << log.All();
  if (c.change != Change::kNone && c.change != Change::kUnsignedBuild) {
    EXPECT_EQ(std::string::npos, log.All().find("Run ended: 4 application(s) handled, none failed")) << log.All();
    // Nothing refused, nor anything beside it, is carried into the uninstaller copy.
    EXPECT_FALSE(FileExists(SuiteDataFolder() + "\\Setup.exe")) << log.All();
  }
  if (c.change == Change::kLibraryBesideBeta) {
    EXPECT_TRUE(m_log.Notes("OrvoCanary.dll").empty()) << "the planted library was loaded";
    EXPECT_FALSE(FileExists(SuiteDataFolder() + "\\Beta\\AppSetup\\OrvoCanary.dll"));
  }
  const std::vector<SeenBox> boxes = run.Boxes();
  if (c.boxFile != nullptr) {
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Error", boxes[0].title);
    EXPECT_EQ(0u, boxes[0].text.find(L"Setup did not run " + Widen(root + c.boxFile) + L": " + c.boxWhy + L".\n"))
        << Narrow(boxes[0].text);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
  // A refusal before the run shows no window; one during the run leaves the window to tell the rest.
  if (window) {
    EXPECT_EQ(c.install, run.ShowedWindow());
  }
}

INSTANTIATE_TEST_SUITE_P(SignedPackage, SignedPackage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& tested) { return std::string(tested.param.name); });

}  // namespace

namespace {

// The uninstaller copy of a signed package holds itself to the same list when the entry starts it: the list
// must have come over with the copy, or the uninstall would refuse every program of it.
TEST_F(SignedPackage, TheUninstallerCopyOfASignedPackageUninstallsTheSuite) {
  if (!CodeSigner::Available()) GTEST_SKIP() << "openssl or osslsigncode missing on the host";
  ASSERT_TRUE(s_vendor->Ready());
  MakePackage().AddStandardApps();
  const std::string root = Package().Root();
  ASSERT_TRUE(Package().Fixture().CopyProduct("SetupQuickSigned.exe", "Setup.exe"));
  ASSERT_TRUE(s_vendor->Sign(ProgramsAndLibraries(root, {})));
  ASSERT_TRUE(s_vendor->MakeList(root, true));
  SetupRun& install = NewRun(SetupRun::SystemBoxes::kLeave);
  ASSERT_TRUE(install.Start(Package().SetupExe(), "-s -a"));
  ASSERT_EQ(3010, install.WaitForExit(kRunMs)) << FindRunLog(install.Pid()).All();
  const std::string copy = SuiteDataFolder() + "\\";
  EXPECT_TRUE(FileExists(copy + "PackageList.dll"));
  ASSERT_TRUE(SimulateRestart());

  SetupRun& uninstall = NewRun(SetupRun::SystemBoxes::kLeave);
  ASSERT_TRUE(uninstall.Start(copy + "Setup.exe", "-u -s"));
  const int exitCode = uninstall.WaitForExit(kRunMs);
  const RunLogFile log = FindRunLog(uninstall.Pid());
  EXPECT_TRUE(exitCode == 0 || exitCode == 3010) << exitCode << "\n" << log.All();
  EXPECT_EQ(std::string::npos, log.All().find("Refused")) << log.All();
  EXPECT_FALSE(RegKeyExists(suite::kSuiteKey)) << log.All();
  EXPECT_FALSE(RegKeyExists(CRegUnInstall::CurrentEntryKey())) << log.All();
}

}  // namespace
