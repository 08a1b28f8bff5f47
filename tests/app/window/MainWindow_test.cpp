// The main window of the whole program as a user meets it: the list and its check boxes, the selection
// summary, the buttons' states, the folder browser, the uninstall window and the translated texts.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/SetupManager.h"
#include "support/SetupProgramTest.h"
#include "support/WindowProbe.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

// The seven buttons that must all be enabled in an install-mode window, both at the start and
// again after a cancelled folder browser. Tests in which Install or Browse is disabled check their
// ids one by one instead.
constexpr int kButtonIds[] = {ctlid::kClose,   ctlid::kMinimize, ctlid::kClearAll, ctlid::kSelectAll,
                              ctlid::kInstall, ctlid::kLeave,    ctlid::kBrowse};
// In column order: the tests compare the caption of column c with entry c, so an entry moved here
// fails every caption check. The keys go through English() or Translation() before they are
// compared.
constexpr const wchar_t* kColumnKeys[] = {L"Application", L"State", L"Size", L"Package Version", L"Installed Version"};

// What one row shows, apart from its name, which is the key of the map given to ExpectRows. The
// tests fill it with brace lists by position, so the order of the fields matters.
struct RowExpectation {
  // ExpectRows passes the key through English() first, so these expectations only suit a window in
  // English.
  const wchar_t* stateKey;  // "none" or "Installed"
  // The cell's text without the unit: a description with Size=12.5MB shows "12.5".
  std::wstring size;
  std::wstring version;
  // Empty for an application that is not installed.
  std::wstring installed;
  bool checked;
};

// The helpers look a control up by its id at each call and read what it shows then, so the same
// call works before and after a click and can serve as a WaitUntil condition.
class MainWindow : public SetupProgramTest {
protected:
  HWND List(const SetupRun& run) const { return run.Control(ctlid::kAppList); }
  std::wstring Text(const SetupRun& run, int id) const { return ControlText(run.Main(), id); }
  bool Enabled(const SetupRun& run, int id) const { return IsEnabled(run.Control(id)); }

  // Every row against the engine's records (row i shows record i) and the expectation for its name.
  void ExpectRows(const SetupRun& run, const std::map<std::wstring, RowExpectation>& rows) {
    // A second engine over the same package folder gives the order to expect. The map cannot: it
    // sorts by name, while the rows follow the engine's records.
    CSetupManager engine(Package().Root(), false);
    RemoteListView list(List(run));
    // Fatal, because the loop uses one index for both the list and the engine's records.
    ASSERT_EQ(static_cast<uint32_t>(list.ItemCount()), engine.GetAppCount());
    // With equal counts and every row's name found in the map below, no expected application can
    // be absent from the list, provided the names differ.
    ASSERT_EQ(rows.size(), engine.GetAppCount());
    for (int i = 0; i < list.ItemCount(); ++i) {
      const std::wstring name = engine.GetAppInfo(i).szDisplayName;
      SCOPED_TRACE(Narrow(name));
      ASSERT_EQ(list.ItemText(i, 0), name);
      const auto it = rows.find(name);
      // Fatal, since the iterator is dereferenced next.
      ASSERT_NE(it, rows.end());
      const RowExpectation& want = it->second;
      EXPECT_EQ(list.ItemText(i, 1), English(want.stateKey));
      EXPECT_EQ(list.ItemText(i, 2), want.size);
      EXPECT_EQ(list.ItemText(i, 3), want.version);
      EXPECT_EQ(list.ItemText(i, 4), want.installed);
      EXPECT_EQ(list.Checked(i), want.checked);
    }
  }

  // Finds a row by the text in its first column and returns the first match. It returns -1 after
  // recording a failure; that failure does not stop the test, so callers assert that the result is
  // not negative before they use it as an index.
  int RowOf(const SetupRun& run, const std::wstring& name) const {
    RemoteListView list(List(run));
    for (int i = 0; i < list.ItemCount(); ++i) {
      if (list.ItemText(i, 0) == name) return i;
    }
    return -1;
  }
};

TEST_F(MainWindow, InstallModeListsThePackageWithItsSummary) {
  MakePackage().AddStandardApps();
  // Free space is taken before the program starts and again after its figure has been read, so the
  // figure shown lies between two known moments.
  ULARGE_INTEGER freeBefore = {};
  // The last argument receives the drive's total free bytes, not the part available to the calling
  // user.
  ASSERT_TRUE(::GetDiskFreeSpaceExA("C:\\", nullptr, nullptr, &freeBefore));
  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  EXPECT_EQ(WindowText(run.Main()), L"Orvo Suite 3 Setup");

  // A fatal failure inside ExpectRows only returns from that helper; the wrapper makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(ExpectRows(run, {{L"Orvo Alpha", {L"none", L"10", L"1.0", L"", true}},
                                           {L"Orvo Beta", {L"none", L"12.5", L"2.0", L"", true}},
                                           {L"Orvo Gamma", {L"none", L"7", L"1.5", L"", true}}}));
  RemoteListView list(List(run));
  const int widths[] = {260, 80, 100, 100, 100};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(list.ColumnWidth(c), widths[c]) << "column " << c;
    EXPECT_EQ(RemoteColumnCaption(List(run), c), English(kColumnKeys[c])) << "column " << c;
  }

  // Keystone's 40 MB count although it is not listed.
  EXPECT_EQ(Text(run, ctlid::kRequirementValue), L"69.5 MB");
  EXPECT_EQ(Narrow(Text(run, ctlid::kDestFolderValue)), DefaultInstallFolder());
  const std::wstring available = Text(run, ctlid::kAvailableValue);
  ULARGE_INTEGER freeAfter = {};
  ASSERT_TRUE(::GetDiskFreeSpaceExA("C:\\", nullptr, nullptr, &freeAfter));
  // Four characters are at least one digit and " MB". A shorter text would make size() - 3 wrap
  // around or leave no number to read.
  ASSERT_GE(available.size(), 4u);
  EXPECT_EQ(available.substr(available.size() - 3), L" MB");
  // Other programs write to the same disk meanwhile: the figure only has to be that drive's at some moment
  // of the window's start (in full megabytes beyond 4 GB: no 32-bit count).
  const double shown = std::wcstod(available.c_str(), nullptr);
  // 0x100000 is 1048576, the bytes in one megabyte; the division is done in double, so fractions
  // are kept.
  const double before = static_cast<double>(freeBefore.QuadPart) / 0x100000;
  const double after = static_cast<double>(freeAfter.QuadPart) / 0x100000;
  // The window may have read the disk at a moment when usage was outside both samples, so the
  // range is widened by 256 MB at each end, whichever sample is the smaller.
  EXPECT_GE(shown, std::min(before, after) - 256.0);
  EXPECT_LE(shown, std::max(before, after) + 256.0);
  for (int id : kButtonIds) EXPECT_TRUE(Enabled(run, id)) << "button " << id;
}

TEST_F(MainWindow, CheckBoxesAndSelectionButtonsDriveTheInstallButton) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  HWND list = List(run);
  const int beta = RowOf(run, L"Orvo Beta");
  ASSERT_GE(beta, 0);

  // One action and the state it must lead to. The steps run in order on the same window, each
  // starting from the selection the one before it left.
  struct Step {
    const char* what;
    std::function<void()> act;
    const wchar_t* required;
    bool installEnabled;
    int checkedRows;
  };
  // Keystone's 40 MB stay in every sum: nothing checked gives 40.0, Beta adds 12.5 for 52.5, and
  // all three rows give 40 + 10 + 12.5 + 7 = 69.5. Install is enabled only in the steps that leave
  // a row checked.
  const Step steps[] = {
      {"Clear All", [&] { ClickAndWait(run.Control(ctlid::kClearAll)); }, L"40.0 MB", false, 0},
      {"check Beta", [&] { SetRemoteCheck(list, beta, true); }, L"52.5 MB", true, 1},
      {"uncheck the last checked row", [&] { SetRemoteCheck(list, beta, false); }, L"40.0 MB", false, 0},
      {"Select All", [&] { ClickAndWait(run.Control(ctlid::kSelectAll)); }, L"69.5 MB", true, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // The summary is the sign that the window has handled the action; the button and check box
    // checks after it do not wait.
    EXPECT_TRUE(WaitUntil([&] { return Text(run, ctlid::kRequirementValue) == step.required; }))
        << Narrow(Text(run, ctlid::kRequirementValue));
    EXPECT_EQ(Enabled(run, ctlid::kInstall), step.installEnabled);
    RemoteListView rows(list);
    int checked = 0;
    for (int i = 0; i < rows.ItemCount(); ++i) checked += rows.Checked(i) ? 1 : 0;
    EXPECT_EQ(checked, step.checkedRows);
    // These four do not depend on the selection: they stay enabled even with no row checked.
    for (int id : {ctlid::kSelectAll, ctlid::kClearAll, ctlid::kLeave, ctlid::kBrowse}) EXPECT_TRUE(Enabled(run, id));
  }

  // Leave closes the window and ends the program cleanly, telling that nothing was run.
  ClickButton(run.Control(ctlid::kLeave));
  EXPECT_EQ(run.WaitForExit(), 1602);
}

TEST_F(MainWindow, FolderBrowserChangesTheDestinationOnlyWhenConfirmed) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  const std::wstring before = Text(run, ctlid::kDestFolderValue);

  ClickButton(run.Control(ctlid::kBrowse));
  HWND browser = WaitForOwnedDialog(run.Main());
  ASSERT_NE(browser, nullptr) << "no folder browser";
  PressDialogButton(browser, IDCANCEL);
  // Waits until the dialog is gone, so that the texts read next are those left after the cancel.
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(browser); })) << "the folder browser stayed open";
  EXPECT_EQ(Text(run, ctlid::kDestFolderValue), before);
  EXPECT_EQ(Text(run, ctlid::kRequirementValue), L"69.5 MB");
  for (int id : kButtonIds) EXPECT_TRUE(Enabled(run, id)) << "button " << id;

  // Confirming the browser's own first choice (the desktop; its edit box is not read under Wine) makes
  // that folder the parent of the install folder.
  ClickButton(run.Control(ctlid::kBrowse));
  browser = WaitForOwnedDialog(run.Main());
  ASSERT_NE(browser, nullptr) << "no folder browser the second time";
  PressDialogButton(browser, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(browser); })) << "the folder browser stayed open";
  // The desktop's folder in the file system, which the browser's choice has to turn into. FALSE
  // means that it is not created if it is absent.
  char desktop[MAX_PATH] = {};
  ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
  // The label may change a little after the browser closes, so the test first waits for any change
  // and then checks the exact path.
  EXPECT_TRUE(WaitUntil([&] { return Text(run, ctlid::kDestFolderValue) != before; }));
  // The suite's own folder name is appended to the chosen parent, with a closing backslash.
  EXPECT_EQ(Narrow(Text(run, ctlid::kDestFolderValue)), std::string(desktop) + "\\Orvo Suite III\\");
  EXPECT_TRUE(Enabled(run, ctlid::kBrowse));
}

TEST_F(MainWindow, InstalledApplicationsAreCheckedOnlyForANewerPackage) {
  // The reference is kept because the package is changed after its first version has been
  // installed.
  SuitePackage& package = MakePackage();
  package.AddStandardApps();
  // Installs version 1 of the scene: Alpha 1.0, Beta 2.0 and Gamma 1.5 become the installed
  // versions that the window compares with.
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // The next package: Beta newer, Gamma "1.10" (below the installed "1.5" as text), Delta new.
  ASSERT_TRUE(package.Fixture().WriteFile("Beta\\AppSetup\\AppSetup.ini",
                                          AppSetupIniText("Beta", "2.1", "DisplayName=Orvo Beta\r\nSize=12.5MB\r\n")));
  ASSERT_TRUE(package.Fixture().WriteFile("Gamma\\AppSetup\\AppSetup.ini",
                                          AppSetupIniText("Gamma", "1.10", "DisplayName=Orvo Gamma\r\nSize=7MB\r\n")));
  package.AddApp(FixtureApp("Delta", AppSetupIniText("Delta", "0.9", "DisplayName=Orvo Delta\r\nSize=3MB\r\n")));

  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  // Alpha is equal (1.0 and 1.0) and stays unchecked; Beta's 2.1 is above 2.0 and is checked;
  // Delta is not installed and is checked. Gamma's "1.10" and "1.5" first differ at the third
  // character, where 1 is below 5, so it stays unchecked; comparing 10 with 5 as numbers would
  // have checked it.
  ASSERT_NO_FATAL_FAILURE(ExpectRows(run, {{L"Orvo Alpha", {L"Installed", L"10", L"1.0", L"1.0", false}},
                                           {L"Orvo Beta", {L"Installed", L"12.5", L"2.1", L"2.0", true}},
                                           {L"Orvo Gamma", {L"Installed", L"7", L"1.10", L"1.5", false}},
                                           {L"Orvo Delta", {L"none", L"3", L"0.9", L"", true}}}));
  // Beta's 12.5 and Delta's 3 on top of Keystone's 40; the unchecked Alpha and Gamma add nothing.
  EXPECT_EQ(Text(run, ctlid::kRequirementValue), L"55.5 MB");
  EXPECT_EQ(Narrow(Text(run, ctlid::kDestFolderValue)), DefaultInstallFolder());
  EXPECT_FALSE(Enabled(run, ctlid::kBrowse)) << "the suite's folder is fixed once installed";
  EXPECT_TRUE(Enabled(run, ctlid::kInstall));

  // The browse button stays disabled through every recomputation.
  ClickAndWait(run.Control(ctlid::kClearAll));
  ClickAndWait(run.Control(ctlid::kSelectAll));
  EXPECT_FALSE(Enabled(run, ctlid::kBrowse));
}

TEST_F(MainWindow, UninstallWindowHidesThePackageVersionAndStartsEmpty) {
  MakePackage().AddStandardApps();
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // The window comes from the Setup.exe in the suite's data folder, so the silent install has to
  // come first.
  SetupRun& run = StartWindowOf(SuiteDataFolder() + "Setup.exe", "-u");
  ASSERT_NE(run.Main(), nullptr);
  HWND list = List(run);
  RemoteListView rows(list);

  // Fatal, because row 1 is checked further down.
  ASSERT_EQ(rows.ItemCount(), 3);
  for (int i = 0; i < rows.ItemCount(); ++i) EXPECT_FALSE(rows.Checked(i)) << "row " << i;
  // The State column is wide enough for "Uninstall failed", at the application column's cost.
  EXPECT_GT(rows.ColumnWidth(1), 80);
  EXPECT_EQ(rows.ColumnWidth(0) + rows.ColumnWidth(1), 260 + 80);
  // The first two widths are read from the window, since their split depends on the texts; the 0
  // is the hidden Package Version column. The loop starts at column 2 because the first two would
  // only be compared with themselves. After the dragging, all five serve as the reference.
  const int widths[] = {rows.ColumnWidth(0), rows.ColumnWidth(1), 100, 0, 100};
  for (int c = 2; c < 5; ++c) EXPECT_EQ(rows.ColumnWidth(c), widths[c]) << "column " << c;
  EXPECT_EQ(Text(run, ctlid::kInstall), English(L"Uninstall"));
  EXPECT_FALSE(Enabled(run, ctlid::kInstall));
  EXPECT_FALSE(Enabled(run, ctlid::kBrowse));

  ASSERT_TRUE(SetRemoteCheck(list, 1, true));
  EXPECT_TRUE(WaitUntil([&] { return Enabled(run, ctlid::kInstall); }));
  EXPECT_FALSE(Enabled(run, ctlid::kBrowse));
  ASSERT_TRUE(SetRemoteCheck(list, 1, false));
  EXPECT_TRUE(WaitUntil([&] { return !Enabled(run, ctlid::kInstall); }));

  // No divider can be dragged or double-clicked open: the hidden column stays hidden.
  DragHeaderDivider(list, ColumnRightEdge(list, 2), 60);
  DragHeaderDivider(list, ColumnRightEdge(list, 1), 40);
  // The hidden column has no width, so its divider lies on the right edge of column 2. A double
  // click there would normally fit a column to its content.
  DoubleClickHeaderDivider(list, ColumnRightEdge(list, 2));
  for (int c = 0; c < 5; ++c) EXPECT_EQ(rows.ColumnWidth(c), widths[c]) << "column " << c << " after dragging";
}

TEST_F(MainWindow, HeaderDividersMoveInInstallMode) {
  // The counterpart of the uninstall window's locked header: the same drag does widen a column here.
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  HWND list = List(run);
  DragHeaderDivider(list, ColumnRightEdge(list, 1), 40);
  // State starts at 80 pixels, and a drag of 40 makes it 120.
  EXPECT_TRUE(WaitUntil([&] { return RemoteListView(list).ColumnWidth(1) == 120; }, 5000))
      << RemoteListView(list).ColumnWidth(1);
}

TEST_F(MainWindow, VersionFileLanguageTranslatesTheWindow) {
  SuitePackageOptions options;
  // The hexadecimal Windows language identifier for German; 0419, used in the next test, is
  // Russian.
  options.langId = "0407";
  MakePackage(options).AddStandardApps();
  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);

  const std::pair<int, const wchar_t*> buttons[] = {{ctlid::kInstall, L"Install"},
                                                    {ctlid::kSelectAll, L"Select All"},
                                                    {ctlid::kClearAll, L"Clear All"},
                                                    {ctlid::kLeave, L"Leave"},
                                                    {ctlid::kDescription, L"InstallDescription"}};
  for (const auto& [id, key] : buttons) {
    const std::wstring german = Translation(L"German", key);
    // If the German text equalled the English one, the next check would pass in an untranslated
    // window too.
    ASSERT_NE(german, English(key)) << Narrow(key);
    EXPECT_EQ(Text(run, id), german) << Narrow(key);
  }
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(RemoteColumnCaption(List(run), c), Translation(L"German", kColumnKeys[c])) << "column " << c;
  }
  // The State cells are translated as well, not only the captions and buttons.
  EXPECT_EQ(RemoteListView(List(run)).ItemText(0, 1), Translation(L"German", L"none"));
  // "Installation fehlgeschlagen" is longer than anything English puts there: the State column widens, at
  // the application column's cost.
  RemoteListView rows(List(run));
  EXPECT_GT(rows.ColumnWidth(1), 80);
  EXPECT_EQ(rows.ColumnWidth(0) + rows.ColumnWidth(1), 260 + 80);
}

TEST_F(MainWindow, LangSwitchComesBeforeTheVersionFile) {
  SuitePackageOptions options;
  options.langId = "0407";
  MakePackage(options).AddStandardApps();
  // The version file says German and the switch says Russian, so the texts show which of the two
  // wins.
  SetupRun& run = StartWindow("/lang=0419");
  ASSERT_NE(run.Main(), nullptr);

  for (const auto& [id, key] : {std::pair<int, const wchar_t*>{ctlid::kInstall, L"Install"},
                                {ctlid::kLeave, L"Leave"},
                                {ctlid::kDescription, L"InstallDescription"}}) {
    const std::wstring russian = Translation(L"Russian", key);
    ASSERT_NE(russian, English(key)) << Narrow(key);
    // Russian must differ from German too, or a window that followed the version file could pass.
    ASSERT_NE(russian, Translation(L"German", key)) << Narrow(key);
    EXPECT_EQ(Text(run, id), russian) << Narrow(key);
  }
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(RemoteColumnCaption(List(run), c), Translation(L"Russian", kColumnKeys[c])) << "column " << c;
  }
  EXPECT_EQ(RemoteListView(List(run)).ItemText(0, 1), Translation(L"Russian", L"none"));
}

// Sizes are whatever a description claims: the summary prints any double whole, and overflows to "inf".
TEST_F(MainWindow, AbsurdSizesAreSummedWithoutHarm) {
  SuitePackage& package = MakePackage();
  package.AddApp(FixtureApp("Huge", AppSetupIniText("Huge", "1.0", "DisplayName=Orvo Huge\r\nSize=1e308MB\r\n")));
  package.AddApp(FixtureApp("Nothing", AppSetupIniText("Nothing", "1.0", "DisplayName=Orvo Nothing\r\nSize=MB\r\n")));

  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  const std::wstring huge = Text(run, ctlid::kRequirementValue);
  // 1e308 written out has 309 digits, and ".0 MB" brings it to 314 characters; the bound of 312
  // rules out exponent notation and a cut text.
  ASSERT_GE(huge.size(), 312u) << Narrow(huge);
  EXPECT_EQ(huge.substr(0, 4), L"1000");
  EXPECT_EQ(huge.substr(huge.size() - 5), L".0 MB");

  const int nothing = RowOf(run, L"Orvo Nothing");
  ASSERT_GE(nothing, 0);
  // "MB" with no number before it counts as zero and does not keep the application out of the
  // list.
  EXPECT_EQ(RemoteListView(List(run)).ItemText(nothing, 2), L"0");
  ClickAndWait(run.Control(ctlid::kClearAll));
  // The sum falls to zero rather than to 40.0, because this package was made without
  // AddStandardApps.
  EXPECT_TRUE(WaitUntil([&] { return Text(run, ctlid::kRequirementValue) == L"0.0 MB"; }))
      << Narrow(Text(run, ctlid::kRequirementValue));
}

// Broken language files never stop the window: it shows the keys themselves (or the text cut to fit).
struct LanguageFault {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  bool withLanguages;
  // The struct does not own these bytes; they must live until the test has run. An empty string is
  // not null: it writes an empty file.
  const char* englishFile;  // bytes written over LangFiles\English\English.ini; null: left as built
  // The text expected in the description label: the key itself, or the part of an overlong value
  // that is shown.
  std::wstring description;
};

class BrokenLanguageFiles : public MainWindow, public ::testing::WithParamInterface<LanguageFault> {};

TEST_P(BrokenLanguageFiles, WindowShowsTheKeys) {
  const LanguageFault& fault = GetParam();
  SuitePackageOptions options;
  options.withLanguages = fault.withLanguages;
  SuitePackage& package = MakePackage(options);
  package.AddStandardApps();
  if (fault.englishFile != nullptr) {
    ASSERT_TRUE(package.Fixture().WriteFile("LangFiles\\English\\English.ini", fault.englishFile));
  }

  SetupRun& run = StartWindow();
  ASSERT_NE(run.Main(), nullptr);
  EXPECT_EQ(Text(run, ctlid::kDescription), fault.description);
  // In each case the English file is absent or has no entry for this key or the caption below, so
  // both appear as the keys. The sum that follows shows that the engine's figures do not suffer.
  EXPECT_EQ(RemoteListView(List(run)).ItemText(0, 1), L"none");
  EXPECT_EQ(RemoteColumnCaption(List(run), 3), L"Package Version");
  EXPECT_EQ(Text(run, ctlid::kRequirementValue), L"69.5 MB");
}

// At namespace scope, so that the c_str() pointer in the parameters stays valid while the tests
// run. Of the 5000 characters the label is expected to show the first 4095.
const std::string kLongValueFile =
    "[Translations]\r\nInstallDescription=" + std::string(5000, 'x') + "\r\nInstall=Install\r\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenLanguageFiles,
    ::testing::Values(LanguageFault{"NoLangFiles", false, nullptr, L"InstallDescription"},
                      LanguageFault{"EmptyEnglishFile", true, "", L"InstallDescription"},
                      LanguageFault{"OverlongValue", true, kLongValueFile.c_str(), std::wstring(4095, L'x')}),
    [](const ::testing::TestParamInfo<LanguageFault>& named) { return std::string(named.param.name); });

}  // namespace
