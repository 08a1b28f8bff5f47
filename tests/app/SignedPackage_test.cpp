// A signed setup program runs and loads only what is signed with its own certificate: a package whose
// files were all signed by the vendor installs; a setup changed by one byte, signed by someone else or not
// signed at all never starts. An unsigned setup program (the test and demo builds) checks nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fileutl/WinFileFind.h"
#include "support/CodeSigner.h"
#include "support/RunLogFile.h"
#include "support/SetupProgramTest.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 120000;

// What differs from a package the vendor signed whole.
enum class Change {
  kNone,
  kSetupUnsigned,            // Setup.exe itself is left unsigned, Beta's setup is signed by someone else
  kBetaOneByte,              // one byte of Beta's setup changed after signing
  kBetaOtherCertificate,     // Beta's setup signed by another certificate
  kBetaUnsigned,             // Beta's setup not signed
  kKpInsUnsigned,            // a driver installer of the start-up not signed
  kVnAcpiOtherCertificate,   // the board library signed by another certificate
  kServiceOtherCertificate,  // the helper service's program, which COM starts, signed by another certificate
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
    {"AllSigned", Change::kNone, "-s -a", 3010, kAll,
     "Setup.exe is signed (0x00000000: valid): only programs and libraries validly signed with its certificate "
     "are used",
     nullptr, nullptr, false},
    {"UnsignedSetupChecksNothing", Change::kSetupUnsigned, "-s -a", 3010, kAll,
     "Setup.exe carries no signature: the package's programs and libraries are held while they are used, but "
     "their signatures are not checked",
     nullptr, nullptr, false},
    {"OneByteChanged", Change::kBetaOneByte, "-s -a", 1603, kAllButBeta,
     "Beta\\AppSetup\\Setup.exe: its signature is not valid (0x80096010: the file was changed after it was signed)",
     nullptr, nullptr, false},
    {"OtherCertificate", Change::kBetaOtherCertificate, "-s -a", 1603, kAllButBeta,
     "Beta\\AppSetup\\Setup.exe: it is signed with another certificate than Setup.exe", nullptr, nullptr, false},
    {"NotSigned", Change::kBetaUnsigned, "-s -a", 1603, kAllButBeta,
     "Beta: install failed: its setup program was refused: it is not validly signed with the certificate of "
     "Setup.exe",
     nullptr, nullptr, false},
    {"DriverInstallerNotSigned", Change::kKpInsUnsigned, "-s -a", 1603, kNone,
     "Exit code 1603: a program or library of the package is not signed as Setup.exe is; it was not used, and no "
     "application was installed or uninstalled",
     nullptr, nullptr, false},
    {"BoardLibraryOtherCertificate", Change::kVnAcpiOtherCertificate, "-s -a", 1603, kNone,
     "VnAcpi.dll: it is signed with another certificate than Setup.exe", nullptr, nullptr, false},
    {"HelperServiceOtherCertificate", Change::kServiceOtherCertificate, "-s -a", 1603, kNone,
     "KprtSvc.exe: it is signed with another certificate than Setup.exe", nullptr, nullptr, false},
    {"WindowDriverInstallerNotSigned", Change::kKpInsUnsigned, "", 1603, kNone,
     "Refused, never started or loaded: ", "DrvResource\\KPRT\\kpIns.exe", L"it carries no signature", false},
    {"WindowOneByteChanged", Change::kBetaOneByte, "", 1603, kAllButBeta,
     "Beta: install failed: its setup program was refused", "Beta\\AppSetup\\Setup.exe",
     L"its signature is not valid (0x80096010: the file was changed after it was signed)", true},
};

class SignedPackage : public SetupProgramTest, public ::testing::WithParamInterface<Case> {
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

TEST_P(SignedPackage, RunsOnlyWhatIsSignedAsSetupIs) {
  const Case& c = GetParam();
  if (!CodeSigner::Available()) GTEST_SKIP() << "openssl or osslsigncode missing on the host";
  ASSERT_TRUE(s_vendor->Ready() && s_other->Ready());
  MakePackage().AddStandardApps();
  const std::string root = Package().Root();
  const std::string beta = "Beta\\AppSetup\\Setup.exe";

  std::vector<std::string> leftOut;
  if (c.change == Change::kSetupUnsigned) leftOut = {"Setup.exe", beta};
  if (c.change == Change::kBetaOtherCertificate || c.change == Change::kBetaUnsigned) leftOut = {beta};
  if (c.change == Change::kKpInsUnsigned) leftOut = {"DrvResource\\KPRT\\kpIns.exe"};
  if (c.change == Change::kVnAcpiOtherCertificate) leftOut = {"VnAcpi.dll"};
  if (c.change == Change::kServiceOtherCertificate) leftOut = {"DrvResource\\KPRT\\KprtSvc.exe"};
  const std::vector<std::string> files = ProgramsAndLibraries(root, leftOut);
  ASSERT_GE(files.size(), 10u);
  ASSERT_TRUE(s_vendor->Sign(files));
  if (c.change == Change::kSetupUnsigned || c.change == Change::kBetaOtherCertificate) {
    ASSERT_TRUE(s_other->Sign(root + beta));
  }
  if (c.change == Change::kVnAcpiOtherCertificate) {
    ASSERT_TRUE(s_other->Sign(root + "VnAcpi.dll"));
  }
  if (c.change == Change::kServiceOtherCertificate) {
    ASSERT_TRUE(s_other->Sign(root + "DrvResource\\KPRT\\KprtSvc.exe"));
  }
  // Past the headers: a byte of the code.
  if (c.change == Change::kBetaOneByte) {
    ASSERT_TRUE(FlipByte(root + beta, 0x2000));
  }

  const bool window = std::string(c.args).empty();
  SetupRun& run = NewRun(window ? SetupRun::SystemBoxes::kAnswer : SetupRun::SystemBoxes::kLeave);
  ASSERT_TRUE(run.Start(Package().SetupExe(), c.args));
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
  // Which rule holds is told once.
  int rules = 0;
  for (const std::string& line : log.lines) {
    if (line.find("Setup.exe is signed (") != std::string::npos ||
        line.find("Setup.exe carries no signature") != std::string::npos)
      ++rules;
  }
  EXPECT_EQ(1, rules) << log.All();
  if (c.change != Change::kNone && c.change != Change::kSetupUnsigned) {
    EXPECT_EQ(std::string::npos, log.All().find("Run ended: 4 application(s) handled, none failed")) << log.All();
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
