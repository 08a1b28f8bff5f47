// The order of a run as the plan decides it, from records and request alone: the central application's
// place, the remove-all switch, the INI copy, which rows run, and the rows a run takes unticked.

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "engine/RunPlan.h"

namespace {

struct RecordSpec {
  const wchar_t* name;
  const wchar_t* version;
  const wchar_t* installed;
  bool downgradeNotify;
  bool uuid;
};

_ORVO_SUITE_APP_INFOW Record(const RecordSpec& given, bool withSetup = true) {
  _ORVO_SUITE_APP_INFOW record = {};
  std::wcsncpy(record.szName, given.name, kAppInfoChars - 1);
  std::wcsncpy(record.szDisplayName, (std::wstring(L"Orvo ") + given.name).c_str(), kAppInfoChars - 1);
  std::wcsncpy(record.szVersion, given.version, kAppInfoChars - 1);
  std::wcsncpy(record.szInstalledVersion, given.installed, kAppInfoChars - 1);
  if (withSetup) std::wcsncpy(record.szSetupPath, (std::wstring(L"C:\\p\\") + given.name).c_str(), kAppInfoChars - 1);
  record.bDowngradeNotify = given.downgradeNotify ? 1 : 0;
  record.bHasUUID = given.uuid ? 1 : 0;
  return record;
}

std::vector<_ORVO_SUITE_APP_INFOW> Records(const std::vector<RecordSpec>& givens, bool withSetup) {
  std::vector<_ORVO_SUITE_APP_INFOW> records;
  for (const RecordSpec& given : givens) records.push_back(Record(given, withSetup));
  return records;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// "row name -> target as shown [flags]", one line per step.
std::string Describe(const RunStep& step) {
  std::string line = std::to_string(step.row) + " " + Narrow(step.name) + " -> " + Narrow(step.target) + " as " +
                     Narrow(step.shownName);
  if (step.removeAll) line += " removeall";
  if (step.copySetupIni) line += " ini";
  if (step.resetVersionKey) line += " versionkey";
  return line;
}

const RecordSpec kAlpha = {L"Alpha", L"1.0", L"", false, false};
const RecordSpec kBeta = {L"Beta", L"2.0", L"1.0", true, true};
const RecordSpec kGamma = {L"Gamma", L"1.0", L"", false, true};
const RecordSpec kKeystone = {L"Keystone", L"3.0", L"2.9", false, false};

struct PlanCase {
  const char* what;
  RunMode mode;
  std::vector<RecordSpec> records;
  RecordSpec keystone;
  bool keystoneInSlot;  // install mode fills the slot with a setup program; uninstall mode never does
  std::vector<bool> checked;
  bool allChecked;
  std::vector<std::string> steps;
  bool removeSuite;
};

const RecordSpec kEmptySlot = {L"", L"", L"", false, false};

const PlanCase kPlanCases[] = {
    {"install: the central application first, then the checked rows in list order",
     RunMode::kInstall,
     {kAlpha, kBeta, kGamma},
     kKeystone,
     true,
     {true, false, true},
     false,
     {"-1 Keystone -> C:\\p\\Keystone as Keystone versionkey", "0 Alpha -> C:\\p\\Alpha as Orvo Alpha",
      "2 Gamma -> C:\\p\\Gamma as Orvo Gamma ini"},
     false},
    {"install: the INI copy for a UUID, never the remove-all switch",
     RunMode::kInstall,
     {kBeta},
     kEmptySlot,
     false,
     {true},
     true,
     {"0 Beta -> C:\\p\\Beta as Orvo Beta ini"},
     false},
    {"install: an equal central application is installed again",
     RunMode::kInstall,
     {},
     {L"Keystone", L"3.0", L"3.0", false, false},
     true,
     {},
     true,
     {"-1 Keystone -> C:\\p\\Keystone as Keystone versionkey"},
     false},
    {"install: an older central application (by code units) stays out",
     RunMode::kInstall,
     {kAlpha},
     {L"Keystone", L"3.0.10", L"3.0.9", false, false},
     true,
     {true},
     true,
     {"0 Alpha -> C:\\p\\Alpha as Orvo Alpha"},
     false},
    {"install: a listed row named as the central application never runs",
     RunMode::kInstall,
     {kAlpha, {L"Keystone", L"9.0", L"", false, false}},
     kEmptySlot,
     false,
     {true, true},
     true,
     {"0 Alpha -> C:\\p\\Alpha as Orvo Alpha"},
     false},
    {"install: nothing checked and no central application: no step",
     RunMode::kInstall,
     {kAlpha, kGamma},
     kEmptySlot,
     false,
     {false, false},
     false,
     {},
     false},
    {"uninstall of every row: the rows by name, remove-all for DowngradeNotify, the central application last",
     RunMode::kUninstall,
     {kAlpha, kBeta, kGamma},
     kKeystone,
     false,
     {true, true, true},
     true,
     {"0 Alpha -> Alpha as Orvo Alpha", "1 Beta -> Beta as Orvo Beta removeall", "2 Gamma -> Gamma as Orvo Gamma",
      "-1 Keystone -> Keystone as Keystone"},
     true},
    {"uninstall of some rows: the central application and the suite stay",
     RunMode::kUninstall,
     {kAlpha, kBeta, kGamma},
     kKeystone,
     false,
     {false, true, false},
     false,
     {"1 Beta -> Beta as Orvo Beta removeall"},
     false},
    {"uninstall of an empty list: the central application goes",
     RunMode::kUninstall,
     {},
     kKeystone,
     false,
     {},
     true,
     {"-1 Keystone -> Keystone as Keystone"},
     true},
    {"uninstall of an empty list with no central application registered: only the suite's registration goes",
     RunMode::kUninstall,
     {},
     kEmptySlot,
     false,
     {},
     true,
     {},
     true},
    {"uninstall of every row with no central application registered: the rows, then the suite",
     RunMode::kUninstall,
     {kAlpha},
     kEmptySlot,
     false,
     {true},
     true,
     {"0 Alpha -> Alpha as Orvo Alpha"},
     true},
};

TEST(RunPlanTest, OrdersTheStepsOfEachRun) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.what);
    RunRequest request;
    request.checkedRows = c.checked;
    request.allChecked = c.allChecked;
    const bool uninstall = c.mode == RunMode::kUninstall;
    const RunPlan plan = PlanRun(c.mode, Records(c.records, !uninstall), Record(c.keystone, c.keystoneInSlot), request);
    std::vector<std::string> steps;
    for (const RunStep& step : plan.steps) steps.push_back(Describe(step));
    EXPECT_EQ(c.steps, steps);
    EXPECT_EQ(c.mode, plan.mode);
    EXPECT_EQ(c.removeSuite, plan.removeSuite);
  }
}

struct SelectionCase {
  const char* what;
  RunMode mode;
  bool selectAll;
  std::vector<bool> expected;
};

TEST(RunPlanTest, TakesTheOutdatedRowsUnlessToldOtherwise) {
  // Not installed; newer; equal; "1.10" over an installed "1.9" (code units: older); older.
  const std::vector<RecordSpec> givens = {{L"A", L"1.0", L"", false, false},
                                          {L"B", L"2.0", L"1.0", false, false},
                                          {L"C", L"1.0", L"1.0", false, false},
                                          {L"D", L"1.10", L"1.9", false, false},
                                          {L"E", L"1.0", L"2.0", false, false}};
  const SelectionCase cases[] = {
      {"a silent install without -a: the outdated rows", RunMode::kInstall, false, {true, true, false, false, false}},
      {"a silent install with -a: every row", RunMode::kInstall, true, {true, true, true, true, true}},
      {"an uninstall: every row", RunMode::kUninstall, false, {true, true, true, true, true}},
  };
  const std::vector<_ORVO_SUITE_APP_INFOW> records = Records(givens, true);
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, DefaultSelection(c.mode, records, c.selectAll));
  }
}

TEST(RunPlanTest, ARequestShorterThanTheListLeavesTheRestUnchecked) {
  RunRequest request;
  request.checkedRows = {true};
  const RunPlan plan =
      PlanRun(RunMode::kUninstall, Records({kAlpha, kBeta}, false), Record(kEmptySlot, false), request);
  ASSERT_EQ(1u, plan.steps.size());
  EXPECT_EQ(0, plan.steps[0].row);
}

}  // namespace
