// The libraries the setup program loads: a library planted beside it or anywhere in its package never
// loads into it, whoever asks for it by a bare name.
#include <gtest/gtest.h>

#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 60000;
constexpr char kCanary[] = "OrvoCanary.dll";

class DllSearch : public SetupProgramTest {};

}  // namespace

TEST_F(DllSearch, ALibraryPlantedBesideTheProgramOrInThePackageNeverLoads) {
  SuitePackage& package = MakeSuitePackage();
  package.AddApp(FixtureApp("Delta", AppSetupIniText("Delta", "1.0", "IsSupported=Check.dll\r\n"))
                     .Support("AppSupportCanary.dll", "Check.dll"));
  // Every folder a search could look in: the program's, the package's and, once the driver installers
  // have run from them, their own.
  for (const std::string folder : {"", "DrvResource\\", "DrvResource\\VNIO2\\", "DrvResource\\VNIO3\\",
                                   "DrvResource\\KPRT\\", "Delta\\AppSetup\\"}) {
    ASSERT_TRUE(package.Fixture().CopyProduct(kCanary, folder + kCanary)) << folder;
  }
  {
    // The canary itself works: loaded by its path, it leaves its note.
    TempDir probe;
    ASSERT_TRUE(CopyFileTo(BinDir() + kCanary, probe.Path() + kCanary));
    HMODULE loaded = ::LoadLibraryA((probe.Path() + kCanary).c_str());
    ASSERT_NE(nullptr, loaded);
    ::FreeLibrary(loaded);
    ASSERT_EQ(1u, m_log.Notes(kCanary).size());
  }

  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(package.SetupExe(), "-s -a"));
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_TRUE(run.Boxes().empty());

  // The support library was loaded from its folder and asked for the canary by name, in vain.
  EXPECT_EQ(std::vector<std::string>{"bare name not found"}, m_log.Notes("Check.dll"));
  const std::vector<std::string> loads = m_log.Notes(kCanary);
  EXPECT_EQ(1u, loads.size()) << "loaded " << loads.size() - 1 << " time(s) more, last " << loads.back();
  EXPECT_FALSE(FileExists(package.Root() + kCanary + ".log"));
}
