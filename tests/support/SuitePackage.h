#pragma once
// A complete suite package for whole-program tests, laid out as the shipped one: SetupQuick.exe (or
// Setup.exe) as "Setup.exe", version.ini, SetupHelper.exe, VnAcpi.dll, LangFiles, DrvResource with the
// driver installers, the helper service and WmiProbe.dll, plus the application folders the test adds.

#include <functional>
#include <string>

#include "support/FixturePackage.h"

namespace orvotest {

struct SuitePackageOptions {
  bool quickSetup = true;           // SetupQuick.exe: every pause shortened a thousandfold
  std::string version = "3.00.12";  // version.ini "version"
  std::string langId;               // version.ini "langid"; empty: none
  bool withDrivers = true;          // DrvResource with VNIO2, VNIO3, KPRT and WmiProbe.dll
  bool withLanguages = true;        // LangFiles from the build
  bool withSkin = true;             // ImageResource (the window images) from the build
  std::string vnAcpiIni;            // bytes of VnAcpi.ini beside VnAcpi.dll; empty: none ("supported")
};

class SuitePackage {
public:
  explicit SuitePackage(const SuitePackageOptions& options = {});

  FixturePackage& Fixture() { return m_package; }
  const std::string& Root() const { return m_package.Root(); }
  std::string SetupExe() const { return m_package.SetupExe(); }
  std::string AddApp(const FixtureApp& app) { return m_package.AddApp(app); }
  // The demo's applications: Keystone 3.00.12 and the listed "Alpha" 1.0, "Beta" 2.0 and "Gamma" 1.5
  // (Gamma with DowngradeNotify=1), each installing quickly. substituteLines, when given, supplies each
  // application's [Substitute] knobs from its name.
  void AddStandardApps(const std::function<std::string(const std::string& name)>& substituteLines = {});

private:
  FixturePackage m_package;
};

// Copies every file of a build-output folder (e.g. "LangFiles") below BinDir() into the package.
bool CopyProductTree(FixturePackage& package, const std::string& binFolder);

}  // namespace orvotest
