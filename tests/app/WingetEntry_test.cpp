// The installed-programs entry a real install writes, against the winget manifest made with the package
// (tests/app/winget_manifest_test.py assembles both, and a copy of the package to install): winget finds
// an installed package by its AppsAndFeaturesEntries and compares its version with DisplayVersion, so an
// entry that differs in any of them makes every upgrade check install again.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "engine/RegUnInstall.h"
#include "support/SetupProgramTest.h"
#include "support/TestUtil.h"

using namespace orvotest;

namespace {

const std::string kUninstallBase = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A scalar as the manifest writes it: plain, or in single quotes with '' for a quote.
std::string Unquote(std::string value) {
  if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return value;
  value = value.substr(1, value.size() - 2);
  for (size_t at = value.find("''"); at != std::string::npos; at = value.find("''", at + 1)) value.erase(at, 1);
  return value;
}

// The first entry of AppsAndFeaturesEntries in the installer file: key -> value.
std::map<std::string, std::string> AppsAndFeaturesEntry(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> entry;
  bool inList = false;
  for (const std::string& line : lines) {
    if (line == "AppsAndFeaturesEntries:") {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (line.rfind("- ", 0) != 0 && line.rfind("  ", 0) != 0) break;
    if (line.rfind("- ", 0) == 0 && !entry.empty()) break;  // a second entry
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) entry[line.substr(2, colon - 2)] = Unquote(line.substr(colon + 2));
  }
  return entry;
}

class WingetEntry : public SetupProgramTest {};

TEST_F(WingetEntry, AQuietInstallWritesTheEntryTheManifestDescribes) {
  const std::string folder = Narrow(DosName(ORVO_WINGET_DIR));
  const std::vector<std::string> manifest = ReadLines(folder + "\\manifest\\Vintral.OrvoSuiteIII.installer.yaml");
  ASSERT_FALSE(manifest.empty()) << "no manifest in " << folder;
  const std::map<std::string, std::string> described = AppsAndFeaturesEntry(manifest);
  ASSERT_EQ(1u, described.count("ProductCode"));

  // What winget runs: the archive's Setup.exe with the manifest's Silent switch.
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(folder + "\\install\\Setup.exe", "/quiet"));
  EXPECT_EQ(3010, run.WaitForExit(120000));

  // The entry's key name is the product code.
  const std::string key = kUninstallBase + described.at("ProductCode");
  ASSERT_TRUE(RegKeyExists(key)) << key;
  EXPECT_EQ(CRegUnInstall::CurrentEntryKey(), key);
  for (const char* value : {"DisplayName", "Publisher", "DisplayVersion"}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(1u, described.count(value));
    EXPECT_EQ(described.at(value), RegReadString(key, value));
  }
}

}  // namespace
