/*
 * Checks when the model type value reaches the registry. WriteModelTypeWmiFrom runs on copies of
 * probe libraries whose ini files set what open and status return; the registry then shows the
 * result and the probe's log the calls made. The suite key is deleted before and after each test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "board/ModelTypeWmi.h"
#include "support/TestUtil.h"

namespace {

constexpr char kSuiteKey[] = "SOFTWARE\\VINTRAL\\ORVO-SUITE_II";
constexpr char kModelType[] = "Model Type WMI";

// One copy of a probe library in a folder of its own; the product keeps the library loaded, so the copy
// is unloaded here before its folder goes.
class ProbeCopy {
public:
  ProbeCopy(const char* dllName, const std::string& ini) : m_path(m_folder.Path() + dllName) {
    orvotest::CopyFileTo(orvotest::BinDir() + dllName, m_path);
    if (!ini.empty()) {
      orvotest::WriteTextFile(m_path.substr(0, m_path.size() - 4) + ".ini", "[Probe]\r\n" + ini);
    }
  }
  ~ProbeCopy() {
    // FreeLibrary drops one reference at a time and the lookup adds none, so this runs until the
    // module is really gone.
    HMODULE module = nullptr;
    while ((module = ::GetModuleHandleA(m_path.c_str())) != nullptr) ::FreeLibrary(module);
  }
  ProbeCopy(const ProbeCopy&) = delete;
  ProbeCopy& operator=(const ProbeCopy&) = delete;

  const std::string& Path() const { return m_path; }
  bool Called(const std::string& note) const {
    for (const std::string& line : orvotest::ReadLines(m_path + ".log")) {
      if (line.find("|" + note) != std::string::npos) return true;
    }
    return false;
  }

private:
  // Declared before m_path, whose initializer uses the folder's path.
  orvotest::TempDir m_folder;
  std::string m_path;
};

class ModelTypeWmiTest : public ::testing::Test {
protected:
  void SetUp() override { orvotest::RegDeleteTree(kSuiteKey); }
  void TearDown() override { orvotest::RegDeleteTree(kSuiteKey); }
};

struct ProbeCase {
  const char* name;
  const char* dll;
  const char* ini;
  bool written;
  DWORD value;
  bool statusAsked;
  bool closed;
};

// Closing depends on a successful open, not on the status: with StatusResult=0 nothing is written,
// but Close is still logged. Open has to return exactly 1; after a 2 neither status nor Close is
// called.
TEST_F(ModelTypeWmiTest, StoresTheValueOnlyWhenOpenAndStatusSucceed) {
  const ProbeCase cases[] = {
      {"defaults", "WmiProbe.dll", "", true, 3, true, true},
      {"value passed through", "WmiProbe.dll", "Value=0x12345678\r\n", true, 0x12345678, true, true},
      {"open fails", "WmiProbe.dll", "OpenResult=0\r\n", false, 0, false, false},
      {"open not exactly 1", "WmiProbe.dll", "OpenResult=2\r\n", false, 0, false, false},
      {"status fails", "WmiProbe.dll", "StatusResult=0\r\nValue=7\r\n", false, 0, true, true},
      {"no status export", "WmiProbeNoStatus.dll", "", false, 0, false, true},
      {"no open export", "WmiProbeNoOpen.dll", "", false, 0, false, false},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per case, so a value from the previous case would still be
    // there.
    orvotest::RegDeleteTree(kSuiteKey);
    ProbeCopy probe(c.dll, c.ini);
    WriteModelTypeWmiFrom(probe.Path());
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(c.written, orvotest::RegReadDword(kSuiteKey, kModelType, value));
    if (c.written) {
      EXPECT_EQ(c.value, value);
    }
    EXPECT_EQ(c.statusAsked, probe.Called("GetDeviceStatus 0xA0000000"));
    EXPECT_EQ(c.closed, probe.Called("Close"));
  }
}

TEST_F(ModelTypeWmiTest, MissingLibraryWritesNothing) {
  orvotest::TempDir folder;
  WriteModelTypeWmiFrom(folder.Path() + "WmiProbe.dll");
  // Not even an empty key may be left behind.
  EXPECT_FALSE(orvotest::RegKeyExists(kSuiteKey));
}

}  // namespace
