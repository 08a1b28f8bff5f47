#pragma once
// A suite package built in a temporary folder for one test: the setup program as "Setup.exe", version.ini,
// application folders with their description, the application setup substitute and support libraries,
// and any other build product placed where the test wants it. Removed with everything in it at the end.

#include <string>
#include <utility>

#include "support/TestUtil.h"

namespace orvotest {

// Substitutes built beside the tests (file names in BinDir()).
inline constexpr char kAppSetupSubExe[] = "AppSetupSub.exe";     // the application setup program
inline constexpr char kSupportYesDll[] = "AppSupportYes.dll";    // supported; DisplayName writes kSupportDisplayName
inline constexpr char kSupportNoDll[] = "AppSupportNo.dll";      // IsSupported returns FALSE
inline constexpr char kSupportHighDll[] = "AppSupportHigh.dll";  // IsSupported returns 0x100 (low byte 0)
inline constexpr char kSupportNoneDll[] = "AppSupportNone.dll";  // no exports
// IsSupported returns FALSE, exported as "IsSupported@0" in the 32-bit build (plain on x86_64).
inline constexpr char kSupportDecoratedDll[] = "AppSupportDecorated.dll";
inline constexpr wchar_t kSupportDisplayName[] = L"Orvo Name From Library";

// Text of an AppSetup.ini: [Setup] with Name and Version (each left out when empty) and the extra lines
// given ("Key=Value\r\n..."), then, when substituteLines is not empty, a [Substitute] section with the
// setup substitute's knobs (RunMs, ExitCode, LingerMs, KeepAnswerFile, NoRegistration).
std::string AppSetupIniText(const std::string& name, const std::string& version, const std::string& setupLines = "",
                            const std::string& substituteLines = "");

// One application folder: FixtureApp("Alpha", AppSetupIniText("Alpha", "1.0")).Support(kSupportYesDll, "Check.dll")
struct FixtureApp {
  FixtureApp(std::string folderName, std::string iniBytes) : folder(std::move(folderName)), ini(std::move(iniBytes)) {}
  // The setup program is missing (it cannot be started).
  FixtureApp& NoSetup() {
    withSetup = false;
    return *this;
  }
  // A substitute library from BinDir(), copied into AppSetup\ under the name given (empty: its own name).
  FixtureApp& Support(const std::string& dll, const std::string& as = "") {
    supportDll = dll;
    supportAs = as;
    return *this;
  }
  FixtureApp& SetupIni(const std::string& bytes) {
    setupIni = bytes;
    return *this;
  }

  std::string folder;     // folder name below the package root
  std::string ini;        // raw bytes of AppSetup\AppSetup.ini; empty: no description file
  bool withSetup = true;  // the setup substitute as AppSetup\Setup.exe
  std::string supportDll;
  std::string supportAs;
  std::string setupIni;  // raw bytes of AppSetup\Setup.ini; empty: none
};

class FixturePackage {
public:
  // quickSetup picks SetupQuick.exe (true) or Setup.exe as the package's "Setup.exe"; version goes to
  // version.ini, section "common", key "version".
  explicit FixturePackage(bool quickSetup = true, const std::string& version = "3.00.12");
  FixturePackage(const FixturePackage&) = delete;
  FixturePackage& operator=(const FixturePackage&) = delete;

  // Ending in a backslash.
  const std::string& Root() const { return m_dir.Path(); }
  std::string SetupExe() const { return Root() + "Setup.exe"; }

  // Adds an application folder; returns its AppSetup folder, ending in a backslash.
  std::string AddApp(const FixtureApp& app);
  // Copies a build product from BinDir() to a path below the root, making the folders, e.g.
  // CopyProduct("InstDrv.exe", "DrvResource\\VNIO2\\InstDrv.exe").
  bool CopyProduct(const std::string& binFileName, const std::string& relativePath);
  // Writes raw bytes to a path below the root, making the folders.
  bool WriteFile(const std::string& relativePath, const std::string& bytes);

private:
  TempDir m_dir;
};

}  // namespace orvotest
