// Every decision of a run as the plan makes it, from records and request alone: closing the suite's
// programs, the marker, the install folder, the central application's place, the remove-all switch, the
// INI copy, which applications run, the version key, registering or removing the suite, nothing to do,
// a repair's applications; and the plan as the log tells it.

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "engine/RunPlan.h"

namespace {

// One application as a table row states it, before Record turns it into the plan's own structure.
// An empty installed text stands for no installed version. The two flags show up on opposite runs:
// downgradeNotify brings the remove-all switch into an uninstall step, uuid the INI copy into an
// install step.
struct RecordSpec {
  const wchar_t* name;
  const wchar_t* version;
  const wchar_t* installed;
  bool downgradeNotify;
  bool uuid;
};

// The record starts zeroed and each copy stops at kAppInfoChars - 1 characters, because wcsncpy
// writes no terminator when the source fills the whole count; the zero left behind then ends the
// text.
_ORVO_SUITE_APP_INFOW Record(const RecordSpec& given, bool withSetup = true) {
  _ORVO_SUITE_APP_INFOW record = {};
  std::wcsncpy(record.szName, given.name, kAppInfoChars - 1);
  // The display name differs from the name on purpose, so a step's shown name tells which of the
  // two the plan took: "Orvo Alpha" for a listed record, plain "Keystone" for the central
  // application.
  std::wcsncpy(record.szDisplayName, (std::wstring(L"Orvo ") + given.name).c_str(), kAppInfoChars - 1);
  std::wcsncpy(record.szVersion, given.version, kAppInfoChars - 1);
  std::wcsncpy(record.szInstalledVersion, given.installed, kAppInfoChars - 1);
  // Without a setup program the path stays empty, as the uninstall cases need it. An empty slot
  // must also be made with withSetup false, or its empty name would still give the path "C:\p\".
  if (withSetup) std::wcsncpy(record.szSetupPath, (std::wstring(L"C:\\p\\") + given.name).c_str(), kAppInfoChars - 1);
  record.bDowngradeNotify = given.downgradeNotify ? 1 : 0;
  record.bHasUUID = given.uuid ? 1 : 0;
  return record;
}

// Keeps the order of givens, which the expected steps rely on: listed applications come out in
// list order.
std::vector<_ORVO_SUITE_APP_INFOW> Records(const std::vector<RecordSpec>& givens, bool withSetup) {
  std::vector<_ORVO_SUITE_APP_INFOW> records;
  for (const RecordSpec& given : givens) records.push_back(Record(given, withSetup));
  return records;
}

// Cuts each wide character down to a char, which keeps the text right for ASCII alone; the names,
// paths and versions in these tests must stay within it.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// "name -> setup program as shown [flags]", one line per step; "*" marks the central application.
std::string Describe(const RunStep& step) {
  // An uninstall of Beta reads "Beta as Orvo Beta removeall", an install of it "Beta -> C:\p\Beta
  // as Orvo Beta ini". The flags are added in a fixed order, so a step carrying both would read
  // "removeall ini".
  std::string line = (step.listed ? "" : "* ") + Narrow(step.app.name);
  if (!step.setupPath.empty()) line += " -> " + Narrow(step.setupPath);
  line += " as " + Narrow(step.shownName);
  if (step.removeAll) line += " removeall";
  if (step.copySetupIni) line += " ini";
  return line;
}

// The plan's decisions beside its steps, in the order they apply.
std::string Decisions(const RunPlan& plan) {
  std::string text;
  // Puts a space before each word but the first, so the text has none at either end and can be
  // compared whole with a row's decisions.
  const auto add = [&text](bool on, const std::string& word) {
    if (on) text += (text.empty() ? "" : " ") + word;
  };
  // The sequence of these calls fixes the order of the words, whatever the plan holds. An expected
  // text must follow it, and a decision added to the plan needs its own call here, or the table
  // cannot notice it.
  add(plan.repair, "repair");
  // One word for each application left out, such as "alone=Alpha", placed between "repair" and
  // "folder".
  for (const LeftOut& left : plan.leftOut) add(true, "alone=" + Narrow(left.app.name));
  add(plan.checkInstallFolder, "folder");
  add(plan.nothingToDo, "nothing");
  add(plan.closeRunningApps, "close");
  add(plan.prepareInstallFolder, "prepare");
  add(plan.leaveMarker, "marker");
  add(plan.recordInstallFolder, "record");
  // The version is joined to the word, so a row checks both that the key is reset and that the
  // request's suiteVersion reached the plan: "versionkey=3.00.12".
  add(plan.resetVersionKey, "versionkey=" + plan.versionKey);
  add(plan.registerSuite, "register");
  add(plan.removeSuite, "remove");
  return text;
}

const RecordSpec kAlpha = {L"Alpha", L"1.0", L"", false, false};
// Carries both flags, so the same record proves that an install adds the INI copy without the
// remove-all switch and an uninstall the reverse.
const RecordSpec kBeta = {L"Beta", L"2.0", L"1.0", true, true};
const RecordSpec kGamma = {L"Gamma", L"1.0", L"", false, true};
// Newer than what is installed, 3.0 over 2.9, so an install runs it even with nothing else
// selected. Rows that need an equal or older central application spell out their own.
const RecordSpec kKeystone = {L"Keystone", L"3.0", L"2.9", false, false};

// One run: what goes into PlanRun and what must come out. The last two members have defaults, so a
// row that is no repair can end at its decisions.
struct PlanCase {
  const char* what;
  RunMode mode;
  std::vector<RecordSpec> records;
  RecordSpec keystone;
  bool keystoneInSlot;        // install mode fills the slot with a setup program; uninstall mode never does
  std::vector<bool> checked;  // one mark per record: selected
  std::vector<std::string> steps;
  const char* decisions;
  bool repair = false;
  std::vector<const wchar_t*> registered = {};  // repair: what the suite key holds as installed
};

// An empty name is how these tests say there is no central application; rows using it set
// keystoneInSlot to false.
const RecordSpec kEmptySlot = {L"", L"", L"", false, false};

// Versions compare as text, not as numbers: in the row with 3.0.10 over 3.0.9 the fifth characters
// decide, '1' sorts before '9', and the package's 3.0.10 counts as older. An equal central
// application runs along with a selected record but is no reason for a run by itself, which is why
// two rows differ just in whether Alpha is checked.
const PlanCase kPlanCases[] = {
    {"install: the central application first, then the selected records in list order",
     RunMode::kInstall,
     {kAlpha, kBeta, kGamma},
     kKeystone,
     true,
     {true, false, true},
     {"* Keystone -> C:\\p\\Keystone as Keystone", "Alpha -> C:\\p\\Alpha as Orvo Alpha",
      "Gamma -> C:\\p\\Gamma as Orvo Gamma ini"},
     "folder close prepare marker record versionkey=3.00.12 register"},
    {"install: the INI copy for a UUID, never the remove-all switch; no version key without the central one",
     RunMode::kInstall,
     {kBeta},
     kEmptySlot,
     false,
     {true},
     {"Beta -> C:\\p\\Beta as Orvo Beta ini"},
     "folder close prepare marker record register"},
    {"install: an equal central application is installed again with the others",
     RunMode::kInstall,
     {kAlpha},
     {L"Keystone", L"3.0", L"3.0", false, false},
     true,
     {true},
     {"* Keystone -> C:\\p\\Keystone as Keystone", "Alpha -> C:\\p\\Alpha as Orvo Alpha"},
     "folder close prepare marker record versionkey=3.00.12 register"},
    {"install: nothing selected and the central application at the installed version: nothing to do",
     RunMode::kInstall,
     {kAlpha},
     {L"Keystone", L"3.0", L"3.0", false, false},
     true,
     {false},
     {},
     "folder nothing"},
    {"install: nothing selected, a newer central application: it alone",
     RunMode::kInstall,
     {kAlpha},
     kKeystone,
     true,
     {false},
     {"* Keystone -> C:\\p\\Keystone as Keystone"},
     "folder close prepare marker record versionkey=3.00.12 register"},
    {"install: an older central application (by code units) stays out",
     RunMode::kInstall,
     {kAlpha},
     {L"Keystone", L"3.0.10", L"3.0.9", false, false},
     true,
     {true},
     {"Alpha -> C:\\p\\Alpha as Orvo Alpha"},
     "folder close prepare marker record register"},
    {"install: a listed record named as the central application never runs",
     RunMode::kInstall,
     {kAlpha, {L"Keystone", L"9.0", L"", false, false}},
     kEmptySlot,
     false,
     {true, true},
     {"Alpha -> C:\\p\\Alpha as Orvo Alpha"},
     "folder close prepare marker record register"},
    {"install: nothing selected and no central application: nothing to do",
     RunMode::kInstall,
     {kAlpha, kGamma},
     kEmptySlot,
     false,
     {false, false},
     {},
     "folder nothing"},
    {"repair: the central application at its version, then every installed record whatever is checked",
     RunMode::kInstall,
     {kAlpha, {L"Beta", L"2.0", L"2.0", true, true}, {L"Gamma", L"1.0", L"0.9", false, false}},
     {L"Keystone", L"3.0", L"3.0", false, false},
     true,
     {true, false, false},
     {"* Keystone -> C:\\p\\Keystone as Keystone", "Beta -> C:\\p\\Beta as Orvo Beta ini",
      "Gamma -> C:\\p\\Gamma as Orvo Gamma"},
     "repair folder close prepare marker record versionkey=3.00.12 register",
     true},
    {"repair: registered records whose files are gone (no installed version) run; unregistered ones do not",
     RunMode::kInstall,
     {kAlpha, kGamma, kBeta},
     {L"Keystone", L"3.0", L"3.0", false, false},
     true,
     {false, false, false},
     {"* Keystone -> C:\\p\\Keystone as Keystone", "Gamma -> C:\\p\\Gamma as Orvo Gamma ini",
      "Beta -> C:\\p\\Beta as Orvo Beta ini"},
     "repair folder close prepare marker record versionkey=3.00.12 register",
     true,
     {L"Gamma"}},
    {"repair: an installed version newer than the package's is left alone, never downgraded",
     RunMode::kInstall,
     {{L"Alpha", L"1.0", L"1.1", false, false}, kBeta},
     kKeystone,
     true,
     {true, true},
     {"* Keystone -> C:\\p\\Keystone as Keystone", "Beta -> C:\\p\\Beta as Orvo Beta ini"},
     "repair alone=Alpha folder close prepare marker record versionkey=3.00.12 register",
     true,
     {L"Alpha", L"Beta"}},
    {"repair: with only the central application installed, and none in the slot, the suite is still renewed",
     RunMode::kInstall,
     {kAlpha},
     kEmptySlot,
     false,
     {false},
     {},
     "repair folder close prepare marker record register",
     true},
    {"uninstall of every record: by name, remove-all for DowngradeNotify, the central application last",
     RunMode::kUninstall,
     {kAlpha, kBeta, kGamma},
     kKeystone,
     false,
     {true, true, true},
     {"Alpha as Orvo Alpha", "Beta as Orvo Beta removeall", "Gamma as Orvo Gamma", "* Keystone as Keystone"},
     "close marker remove"},
    {"uninstall of some: the central application and the suite stay",
     RunMode::kUninstall,
     {kAlpha, kBeta, kGamma},
     kKeystone,
     false,
     {false, true, false},
     {"Beta as Orvo Beta removeall"},
     "close marker"},
    {"uninstall of an empty list: the central application goes",
     RunMode::kUninstall,
     {},
     kKeystone,
     false,
     {},
     {"* Keystone as Keystone"},
     "close marker remove"},
    {"uninstall of an empty list with no central application registered: only the suite's registration goes",
     RunMode::kUninstall,
     {},
     kEmptySlot,
     false,
     {},
     {},
     "close marker remove"},
    {"uninstall of every record with no central application registered: the records, then the suite",
     RunMode::kUninstall,
     {kAlpha},
     kEmptySlot,
     false,
     {true},
     {"Alpha as Orvo Alpha"},
     "close marker remove"},
};

// The records' identities that checked marks.
std::vector<AppId> Selected(const std::vector<_ORVO_SUITE_APP_INFOW>& records, const std::vector<bool>& checked) {
  std::vector<AppId> selected;
  // Stops at the shorter of the two lists, so a record without a mark counts as not selected.
  for (size_t i = 0; i < records.size() && i < checked.size(); ++i) {
    if (checked[i]) selected.push_back(AppIdOf(records[i]));
  }
  return selected;
}

TEST(RunPlanTest, DecidesEveryStepOfEachRun) {
  for (const PlanCase& c : kPlanCases) {
    // The expectations below let the loop go on after a failure, so the trace is what tells which
    // row failed.
    SCOPED_TRACE(c.what);
    const bool uninstall = c.mode == RunMode::kUninstall;
    // Listed records get a setup program on install and none on uninstall. The central
    // application's slot is set apart from them by keystoneInSlot, as an install may also find it
    // empty.
    const std::vector<_ORVO_SUITE_APP_INFOW> records = Records(c.records, !uninstall);
    RunRequest request;
    request.selected = Selected(records, c.checked);
    request.suiteVersion = "3.00.12";
    request.repair = c.repair;
    // Registration is given by name, apart from the record's installed version. In the repair row
    // that registers Gamma, Gamma runs although its installed text is empty, while Alpha, with
    // neither, stays out.
    for (const wchar_t* name : c.registered) request.registered.push_back(AppId{name});
    const RunPlan plan = PlanRun(c.mode, records, Record(c.keystone, c.keystoneInSlot), request);
    // Steps are compared as a whole list of texts, so a missing, extra or misplaced step fails the
    // row, and the failure prints both lists.
    std::vector<std::string> steps;
    for (const RunStep& step : plan.steps) steps.push_back(Describe(step));
    EXPECT_EQ(c.steps, steps);
    EXPECT_EQ(c.mode, plan.mode);
    EXPECT_EQ(c.decisions, Decisions(plan));
  }
}

// Only records the request names run: a name of no record (a request from elsewhere) adds no step.
TEST(RunPlanTest, ARequestNamesApplicationsNotRows) {
  RunRequest request;
  // Beta is in the records, Delta is not; one step must remain of the two names.
  request.selected = {AppId{L"Beta"}, AppId{L"Delta"}};
  const RunPlan plan =
      PlanRun(RunMode::kUninstall, Records({kAlpha, kBeta}, false), Record(kEmptySlot, false), request);
  // Has to stop the test on a mismatch, since the next line reads the first step.
  ASSERT_EQ(1u, plan.steps.size());
  EXPECT_EQ(L"Beta", plan.steps[0].app.name);
  EXPECT_FALSE(plan.removeSuite) << "Alpha stays";
}

TEST(RunPlanTest, TellsEveryDecisionAndStepInTheOrderTheyApply) {
  const std::vector<_ORVO_SUITE_APP_INFOW> records = Records({kAlpha, kBeta}, true);
  RunRequest request;
  // Names Beta alone, yet the text counts two steps: the newer central application joins without
  // being asked for and is numbered with the rest.
  request.selected = {AppId{L"Beta"}};
  request.suiteVersion = "3.00.12";
  EXPECT_EQ((std::vector<std::wstring>{
                L"Plan: the install folder must be on a local fixed disk",
                L"Plan: close the suite's running programs",
                L"Plan: prepare the install folder",
                L"Plan: leave the restart marker",
                L"Plan: record the install folder and the model type",
                L"Plan: step 1 of 2: install Keystone (the central application) from C:\\p\\Keystone",
                L"Plan: step 2 of 2: install Beta from C:\\p\\Beta, then its Setup.ini",
                L"Plan: version key 3.00.12, once no application failed",
                L"Plan: register the suite (uninstaller copy, shortcuts, installed-programs entry), unless every "
                L"application failed",
            }),
            DescribePlan(PlanRun(RunMode::kInstall, records, Record(kKeystone, true), request)));

  // A repair at the installed versions: told first, with what it leaves alone; never nothing to do.
  std::vector<_ORVO_SUITE_APP_INFOW> current = Records({{L"Alpha", L"1.0", L"1.0", false, false}, kBeta}, true);
  // Lifts Beta's installed version from 1.0 to 9.0, above the package's 2.0, so the repair must
  // leave it alone. wcsncpy fills the rest of its count with zeros, so nothing of the earlier text
  // remains.
  std::wcsncpy(current[1].szInstalledVersion, L"9.0", kAppInfoChars - 1);
  RunRequest repair;
  // Nothing is selected here: Alpha is repaired because it has an installed version. With the slot
  // empty, the expected text has no version key line either, although suiteVersion is set.
  repair.repair = true;
  repair.suiteVersion = "3.00.12";
  EXPECT_EQ((std::vector<std::wstring>{
                L"Plan: repair: the central application and every installed application again at the package's "
                L"version",
                L"Plan: Beta left alone: its installed version 9.0 is newer than the package's 2.0",
                L"Plan: the install folder must be on a local fixed disk",
                L"Plan: close the suite's running programs",
                L"Plan: prepare the install folder",
                L"Plan: leave the restart marker",
                L"Plan: record the install folder and the model type",
                L"Plan: step 1 of 1: install Alpha from C:\\p\\Alpha",
                L"Plan: register the suite (uninstaller copy, shortcuts, installed-programs entry), unless every "
                L"application failed",
            }),
            DescribePlan(PlanRun(RunMode::kInstall, current, Record(kEmptySlot, false), repair)));

  // With no selection and an empty slot the plan ends early, but the folder check is still told
  // first.
  request.selected = {};
  EXPECT_EQ(
      (std::vector<std::wstring>{L"Plan: the install folder must be on a local fixed disk", L"Plan: nothing to do"}),
      DescribePlan(PlanRun(RunMode::kInstall, records, Record(kEmptySlot, false), request)));

  const std::vector<_ORVO_SUITE_APP_INFOW> installed = Records({kAlpha, kBeta}, false);
  // Marking both records makes this an uninstall of the whole list, which is what brings in
  // Keystone as the last step and the removal of the suite.
  request.selected = Selected(installed, {true, true});
  EXPECT_EQ((std::vector<std::wstring>{
                L"Plan: close the suite's running programs",
                L"Plan: leave the restart marker",
                L"Plan: step 1 of 3: uninstall Alpha",
                L"Plan: step 2 of 3: uninstall Beta, with -removeall",
                L"Plan: step 3 of 3: uninstall Keystone (the central application)",
                L"Plan: remove the suite (shortcuts, installed-programs entry, suite key, data folder) once no "
                L"application is registered",
            }),
            DescribePlan(PlanRun(RunMode::kUninstall, installed, Record(kKeystone, false), request)));
  // One of the two records stays, so neither the central application nor the suite may go; the
  // last line of the text has to say so.
  request.selected = {AppId{L"Alpha"}};
  EXPECT_EQ(L"Plan: the suite stays registered",
            DescribePlan(PlanRun(RunMode::kUninstall, installed, Record(kKeystone, false), request)).back());
}

}  // namespace
