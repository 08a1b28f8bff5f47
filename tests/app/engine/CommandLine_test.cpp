/*
 * Checks how a Setup.exe command line becomes start settings, and what is refused along the way. A
 * text goes through ParseStartSwitches into a StartSwitches value; ApplySelectionFile may then
 * fill it from an INI file, CheckAppNames and CheckLanguageId test it against what the package
 * knows, and StartSelection turns it into one mark per application row. A refusal travels in the
 * value's error text, which the tables match by its beginning. Other tests compare the argument
 * splitter with the system's own, write and replay selection files on the real disk, and hold the
 * README tables to the built-in help texts.
 */
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/CommandLine.h"

namespace {

// One command line with the three settings the short switches control. The silent column stands
// for the display level being kSilent, so a passive run would count as false here.
struct Case {
  const wchar_t* commandLine;
  bool uninstall, silent, selectAll;
};

// The program path is never an argument; only exact switches count, in any case, order or number.
const Case kCases[] = {
    {L"Setup.exe", false, false, false},
    {L"\"C:\\Orvo Pkg\\Setup.exe\" -u", true, false, false},
    {L"Setup.exe -U", true, false, false},
    {L"Setup.exe -S", false, true, false},
    {L"Setup.exe -u -s", true, true, false},
    {L"Setup.exe -s -u -s -u", true, true, false},
    {L"Setup.exe -a", false, false, true},
    {L"Setup.exe -A -S", false, true, true},
    {L"Setup.exe /u /s /a", false, false, false},
    {L"Setup.exe -u1 -ss --a -", false, false, false},
    {L"Setup.exe \"-u\"", true, false, false},
    {L"Setup.exe \"-u -s\"", false, false, false},
    {L"-u", false, false, false},  // the first word is the program path, whatever it says
    {L"Setup.exe   -a\t-u ", true, false, true},
    {L"", false, false, false},
};

// Only the three settings are compared, not the error text. Lines that are also refused, such as
// the one with /u /s /a, therefore show that a switch the parser does not know leaves all three
// settings off.
TEST(CommandLine, SwitchesTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "command line: " << c.commandLine);
    const StartSwitches s = ParseStartSwitches(c.commandLine);
    EXPECT_EQ(c.uninstall, s.uninstall) << "uninstall";
    EXPECT_EQ(c.silent, s.display == DisplayLevel::kSilent) << "silent";
    EXPECT_EQ(c.selectAll, s.selectAll) << "select all";
  }
}

}  // namespace

namespace {

// Three listed applications: Alpha not installed, Beta installed at the package's version, Gamma older.
const std::vector<AppRow> kRows = {
    {L"Alpha", L"1.0", L""},
    {L"Beta", L"1.0", L"1.0"},
    {L"Gamma", L"2.0", L"1.9"},
};
// The names the package knows, in the order of kRows. The order matters to one refusal in kTable,
// whose message lists the valid names as "Alpha, Beta, Gamma".
const std::vector<std::wstring> kKnown = {L"Alpha", L"Beta", L"Gamma"};

// One command line with everything expected of it. Mode, exit code and message are compared for
// each row; selection and folder only where the line is accepted, so refused rows leave both
// empty.
struct Row {
  const wchar_t* commandLine;
  const char* mode;           // "help", or "<window|passive|silent> <install|uninstall>"
  const char* selection;      // one mark per row of kRows: x checked, . not; empty when refused
  const wchar_t* folder;      // the /dir= folder as the engine gets it; empty: default or recorded
  int exitCode;               // 0, or the refusal's 1639
  const wchar_t* errorStart;  // the start of the refusal's message
};

// To read the marks, take plain "Setup.exe": Alpha has no installed version and is checked, Beta
// has 1.0 of 1.0 and is not, Gamma has 1.9 of 2.0 and is checked, which gives "x.x". An uninstall
// starts with nothing checked in the window ("...") but with every row in an unattended run
// ("xxx"), unless /apps= names the rows.
const Row kTable[] = {
    // Modes, alone and combined; the window's default marks: what is missing or older.
    {L"Setup.exe", "window install", "x.x", L"", 0, L""},
    {L"Setup.exe /quiet", "silent install", "x.x", L"", 0, L""},
    {L"Setup.exe /Q", "silent install", "x.x", L"", 0, L""},
    {L"Setup.exe -QUIET", "silent install", "x.x", L"", 0, L""},
    {L"Setup.exe -s -a", "silent install", "xxx", L"", 0, L""},
    {L"Setup.exe /q -a", "silent install", "xxx", L"", 0, L""},
    {L"Setup.exe -a", "window install", "x.x", L"", 0, L""},  // -a counts in unattended runs only
    {L"Setup.exe /passive", "passive install", "x.x", L"", 0, L""},
    {L"Setup.exe /passive -a", "passive install", "xxx", L"", 0, L""},
    {L"Setup.exe /uninstall", "window uninstall", "...", L"", 0, L""},
    {L"Setup.exe /x /quiet", "silent uninstall", "xxx", L"", 0, L""},
    {L"Setup.exe -u -s", "silent uninstall", "xxx", L"", 0, L""},
    {L"Setup.exe /passive -X", "passive uninstall", "xxx", L"", 0, L""},
    {L"Setup.exe /norestart", "window install", "x.x", L"", 0, L""},
    // A repair's marks are its plan's (what is registered), none here.
    {L"Setup.exe /repair", "window repair", "...", L"", 0, L""},
    {L"Setup.exe /REPAIR /quiet /norestart", "silent repair", "...", L"", 0, L""},
    {L"Setup.exe -s -repair", "silent repair", "...", L"", 0, L""},
    {L"Setup.exe /passive /repair /repair", "passive repair", "...", L"", 0, L""},
    {L"Setup.exe /?", "help", "x.x", L"", 0, L""},
    {L"Setup.exe -h", "help", "x.x", L"", 0, L""},
    {L"Setup.exe /HELP -s", "help", "x.x", L"", 0, L""},
    // Exactly the named applications, in any case, in place of the default marks or every row.
    {L"Setup.exe /quiet /apps=beta,GAMMA", "silent install", ".xx", L"", 0, L""},
    {L"Setup.exe /apps=Beta", "window install", ".x.", L"", 0, L""},
    {L"Setup.exe \"/apps=Alpha, Gamma\" /passive", "passive install", "x.x", L"", 0, L""},
    {L"Setup.exe -u -s /apps=Gamma", "silent uninstall", "..x", L"", 0, L""},
    {L"Setup.exe /apps=Alpha,,Alpha", "window install", "x..", L"", 0, L""},
    // The install folder, as the engine keeps it.
    {L"Setup.exe /q \"/dir=D:\\Tools\\Orvo Suite III\"", "silent install", "x.x", L"D:\\Tools\\Orvo Suite III\\", 0,
     L""},
    {L"Setup.exe /dir=e:/suite//", "window install", "x.x", L"e:\\suite\\", 0, L""},
    {L"Setup.exe /dir=\\\\server\\share\\orvo", "window install", "x.x", L"\\\\server\\share\\orvo\\", 0, L""},
    {L"Setup.exe /dir=D:\\", "window install", "x.x", L"D:\\", 0, L""},
    // Refusals: nothing runs.
    {L"Setup.exe /bogus", "window install", "", L"", 1639, L"Unknown switch: /bogus"},
    {L"Setup.exe /s", "window install", "", L"", 1639, L"Unknown switch: /s"},
    {L"Setup.exe -u1", "window install", "", L"", 1639, L"Unknown switch: -u1"},
    {L"Setup.exe /quiet=1", "window install", "", L"", 1639, L"Unknown switch: /quiet=1"},
    {L"Setup.exe -", "window install", "", L"", 1639, L"Unknown switch: -"},
    {L"Setup.exe install", "window install", "", L"", 1639, L"Not a switch: install"},
    {L"Setup.exe \"-u -s\"", "window install", "", L"", 1639, L"Unknown switch: -u -s"},
    {L"Setup.exe /quiet /log", "silent install", "", L"", 1639, L"Missing value: /log needs a file name"},
    {L"Setup.exe /log /quiet", "silent install", "", L"", 1639, L"Missing value: /log needs a file name"},
    {L"Setup.exe /log=", "window install", "", L"", 1639, L"Missing value: /log= needs a file name"},
    {L"Setup.exe /apps", "window install", "", L"", 1639, L"Missing value: /apps needs application names"},
    {L"Setup.exe /apps=", "window install", "", L"", 1639, L"Missing value: /apps= needs application names"},
    {L"Setup.exe /apps=,", "window install", "", L"", 1639, L"Missing value: /apps=, needs application names"},
    {L"Setup.exe /dir", "window install", "", L"", 1639, L"Missing value: /dir needs a folder"},
    {L"Setup.exe /dir=Tools", "window install", "", L"", 1639, L"Not a full path: /dir=Tools"},
    {L"Setup.exe /saveinf=", "window install", "", L"", 1639, L"Missing value: /saveinf= needs a file name"},
    {L"Setup.exe /loadinf", "window install", "", L"", 1639, L"Missing value: /loadinf needs a file name"},
    {L"Setup.exe /quiet /apps=Alpha,Delta", "silent install", "", L"", 1639,
     L"Unknown application: Delta; valid names: Alpha, Beta, Gamma"},
    {L"Setup.exe /quiet /passive", "silent install", "", L"", 1639, L"/quiet and /passive cannot be combined"},
    {L"Setup.exe -s -a /apps=Beta", "silent install", "", L"", 1639, L"-a and /apps= cannot be combined"},
    {L"Setup.exe /x /dir=C:\\Orvo", "window uninstall", "", L"", 1639, L"/dir=, /saveinf= and /loadinf= apply to"},
    {L"Setup.exe /repair /uninstall", "window uninstall", "", L"", 1639, L"/repair and /uninstall cannot be combined"},
    {L"Setup.exe -u -s /repair", "silent uninstall", "", L"", 1639, L"/repair and /uninstall cannot be combined"},
    {L"Setup.exe /repair /quiet -a", "silent repair", "", L"", 1639, L"/repair takes every installed application"},
    {L"Setup.exe /repair /apps=Beta", "window repair", "", L"", 1639, L"/repair takes every installed application"},
    {L"Setup.exe /repair /dir=D:\\Orvo", "window repair", "", L"", 1639, L"/repair takes every installed"},
    {L"Setup.exe /repair /saveinf=C:\\s.ini", "window repair", "", L"", 1639, L"/repair takes every installed"},
    {L"Setup.exe /loadinf=C:\\s.ini /repair", "window repair", "", L"", 1639, L"/repair takes every installed"},
    {L"Setup.exe /repair=1", "window install", "", L"", 1639, L"Unknown switch: /repair=1"},
    // The first fault is told.
    {L"Setup.exe /one /two", "window install", "", L"", 1639, L"Unknown switch: /one"},
};

// The package knows Alpha, Beta and Gamma; a support library hides Beta here. One comparison for every
// name typed: ordinal, case-insensitive, wide.
TEST(CommandLine, NamesTheRowsDoNotShowAreToldApart) {
  // Alpha and Gamma are shown while Beta is left out, so Beta is known to the package but cannot
  // be chosen.
  const std::vector<AppRow> shown = {kRows[0], kRows[2]};
  const struct {
    const wchar_t* commandLine;
    // The names come back as they were typed: "BETA" is expected for /apps=gamma,BETA, not the
    // package's spelling "Beta".
    std::vector<std::wstring> notOffered;
  } cases[] = {
      {L"Setup.exe /quiet /apps=alpha,GAMMA", {}},
      {L"Setup.exe /quiet /apps=Beta", {L"Beta"}},
      {L"Setup.exe /quiet /apps=gamma,BETA", {L"BETA"}},
      {L"Setup.exe /quiet", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command line: " << c.commandLine);
    StartSwitches s = ParseStartSwitches(c.commandLine);
    // The names are checked against the whole package first, which lets the hidden Beta pass
    // without an error. NamesNotOffered then compares the same names with the shown rows and
    // reports Beta there.
    CheckAppNames(s, kKnown);
    EXPECT_TRUE(s.error.empty()) << "a hidden name is no unknown one";
    EXPECT_EQ(c.notOffered, NamesNotOffered(s, shown));
  }
  EXPECT_TRUE(SameAppName(L"fanTUNER", L"FanTuner"));
  EXPECT_FALSE(SameAppName(L"FanTuner", L"FanTuner2"));
  // Ordinal: no language's rules fold one letter into another.
  EXPECT_FALSE(SameAppName(L"Stra\u00DFe", L"Strasse"));
  // Ignoring case must reach beyond ASCII: U+00E9 and U+00C9 are the small and capital forms of
  // one letter, so the two names are the same.
  EXPECT_TRUE(SameAppName(L"\u00E9tude", L"\u00C9TUDE"));
}

// Puts the parsed settings into the words of the mode column. Help hides everything else, so
// "/HELP -s" is just "help". Uninstall is asked before repair because a refused line may have both
// set: "/repair /uninstall" is expected as "window uninstall".
std::string Mode(const StartSwitches& s) {
  if (s.help) return "help";
  const std::string how = s.display == DisplayLevel::kSilent    ? "silent "
                          : s.display == DisplayLevel::kPassive ? "passive "
                                                                : "window ";
  return how + (s.uninstall ? "uninstall" : s.repair ? "repair" : "install");
}

TEST(CommandLine, EverySwitchItsCombinationsAndRefusals) {
  for (const Row& row : kTable) {
    SCOPED_TRACE(testing::Message() << "command line: " << row.commandLine);
    StartSwitches s = ParseStartSwitches(row.commandLine);
    CheckAppNames(s, kKnown);
    // The mode is compared before refused rows are skipped, so the settings read from a refused
    // line count too: "/quiet /log" must still come out as a silent install, although its error
    // stops the run.
    EXPECT_EQ(row.mode, Mode(s));
    EXPECT_EQ(row.exitCode, s.error.empty() ? 0 : kExitInvalidCommandLine);
    // rfind with position 0 can match only at the start, so 0 means that the message begins with
    // the expected text. An empty expectation matches any message; for accepted rows it is the
    // exit code check above that proves there is no error.
    EXPECT_EQ(0u, s.error.rfind(row.errorStart, 0)) << "error: " << testing::PrintToString(s.error);
    if (!s.error.empty()) continue;
    std::string marks;
    // StartSelection gives one flag per row in the order of kRows, so the string has as many marks
    // as there are rows, and a flag too many or too few shows up as a difference.
    for (const bool checked : StartSelection(s, kRows)) marks += checked ? 'x' : '.';
    EXPECT_EQ(row.selection, marks);
    EXPECT_EQ(std::wstring(row.folder), s.dir);
  }
}

// The system's own split, through the shell library the program no longer loads for it.
std::vector<std::wstring> SystemSplit(const std::wstring& commandLine) {
  int count = 0;
  // The call returns a single allocation that holds both the pointer array and the strings. The
  // arguments are therefore copied into the vector before that one block is released with
  // LocalFree.
  LPWSTR* args = ::CommandLineToArgvW(commandLine.c_str(), &count);
  std::vector<std::wstring> split;
  if (args == nullptr) return split;
  for (int i = 0; i < count; ++i) split.emplace_back(args[i]);
  ::LocalFree(args);
  return split;
}

// The rows are C++ literals, so each backslash in the command line is written twice. Before a
// quote, backslashes count in pairs: three and a quote give one backslash and a literal quote
// (a\"b), while four and a quote give two backslashes and a quote that opens or closes quoting.
// Backslashes not followed by a quote stay as they are, as in a\\\b.
TEST(CommandLine, SplitsAsTheSystemDocumentsIt) {
  const struct {
    const wchar_t* commandLine;
    std::vector<std::wstring> args;
  } rows[] = {
      {L"\"C:\\Orvo Pkg\\Setup.exe\" /log \"C:\\Logs\\run one.log\" -s",
       {L"C:\\Orvo Pkg\\Setup.exe", L"/log", L"C:\\Logs\\run one.log", L"-s"}},
      {L"P \"abc\" d e", {L"P", L"abc", L"d", L"e"}},
      {L"P a\\\\\\b d\"e f\"g h", {L"P", L"a\\\\\\b", L"de fg", L"h"}},
      {L"P a\\\\\\\"b c d", {L"P", L"a\\\"b", L"c", L"d"}},
      {L"P a\\\\\\\\\"b c\" d e", {L"P", L"a\\\\b c", L"d", L"e"}},
      {L"P \"\" x", {L"P", L"", L"x"}},
      {L"P  \t-a\t ", {L"P", L"-a"}},
      // The program path keeps its backslashes and ends at its closing quote.
      {L"\"C:\\a\\\"-u -s", {L"C:\\a\\", L"-u", L"-s"}},
      {L"C:\\a\"b -u", {L"C:\\a\"b", L"-u"}},
      {L"\"C:\\no end", {L"C:\\no end"}},
      {L"", {L""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "command line: " << row.commandLine);
    EXPECT_EQ(row.args, SplitCommandLine(row.commandLine));
  }
}

// Five characters in lengths zero to six give 1 + 5 + 25 + 125 + 625 + 3125 + 15625 = 19531 texts.
// With three program prefixes that makes 58593 command lines, of which the one that is wholly
// empty is left out.
TEST(CommandLine, SplitsEveryTextAsTheSystemDoes) {
  // Every text of up to six characters from the ones the rules turn on, after a program path of each kind,
  // and as the whole command line: quotes, backslashes and blanks in every order.
  const wchar_t alphabet[] = {L'a', L' ', L'\t', L'"', L'\\'};
  std::vector<std::wstring> texts = {L""};
  // Each pass appends every alphabet character to the texts of the previous length, which lie from
  // index from up to to. The first pass extends the empty text at index 0 into five texts, the
  // second extends indexes 1 to 5 into 25 more.
  for (size_t from = 0, length = 0; length < 6; ++length) {
    // The end is taken before the inner loop starts, because that loop appends to the same vector.
    // Reading the size afresh would make it extend its own new texts without end.
    const size_t to = texts.size();
    for (size_t i = from; i < to; ++i) {
      for (const wchar_t c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  size_t compared = 0;
  for (const std::wstring& text : texts) {
    for (const wchar_t* program : {L"", L"P ", L"\"C:\\P Q\" "}) {
      const std::wstring commandLine = program + text;
      if (commandLine.empty()) continue;  // the system answers with this program's own path
      // An assertion that ends the test at the first difference: one broken rule would otherwise
      // report a failure for thousands of texts. The brackets in the message make leading and
      // trailing blanks visible.
      ASSERT_EQ(SystemSplit(commandLine), SplitCommandLine(commandLine)) << "command line: [" << commandLine << "]";
      ++compared;
    }
  }
  // Guards the loops themselves: if the texts were no longer built or were skipped, the test would
  // pass without comparing anything. The bound is well below the 58592 comparisons made now.
  EXPECT_GT(compared, 10000u);
}

TEST(CommandLine, TheLogFileIsTheNextArgumentOrTheValueMadeFull) {
  EXPECT_EQ(L"C:\\Logs\\run one.log", ParseStartSwitches(L"Setup.exe /log \"C:\\Logs\\run one.log\" /q").logPath);
  EXPECT_EQ(L"C:\\Logs\\a.log", ParseStartSwitches(L"Setup.exe /LOG=C:\\Logs\\a.log").logPath);
  // Relative to the current folder, as a console user means it, not to where the log would be opened.
  wchar_t current[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, current);
  std::wstring expected = current;
  // The system gives the current folder without a closing backslash, except for a drive's root
  // such as C:\, where adding another would make the expected path wrong.
  if (expected.back() != L'\\') expected += L'\\';
  EXPECT_EQ(expected + L"setup.log", ParseStartSwitches(L"Setup.exe /log setup.log").logPath);
  EXPECT_EQ(std::wstring(), ParseStartSwitches(L"Setup.exe /q").logPath);
}

// The value is read as hexadecimal without a prefix: "419" in three digits is 0x0419, while
// "0x0407", the five digits of "10407" and a signed value are refused. Zero is refused as well,
// which leaves 0 free to mean that no language was given.
TEST(CommandLine, TheLanguageIsAHexadecimalIdWithItsFile) {
  const struct {
    const wchar_t* commandLine;
    uint16_t langId;            // 0: refused, or not given
    const wchar_t* errorStart;  // the refusal's message; empty when accepted
  } rows[] = {
      {L"Setup.exe /lang=0407", 0x0407, L""},
      {L"Setup.exe -LANG=419 /quiet", 0x0419, L""},
      {L"Setup.exe /lang=0c0a", 0x0C0A, L""},
      {L"Setup.exe", 0, L""},
      {L"Setup.exe /lang", 0, L"Missing value: /lang needs a language id such as 0407"},
      {L"Setup.exe /lang=", 0, L"Missing value: /lang= needs a language id such as 0407"},
      {L"Setup.exe /lang=German", 0, L"Not a language id: /lang=German"},
      {L"Setup.exe /lang=0x0407", 0, L"Not a language id: /lang=0x0407"},
      {L"Setup.exe /lang=10407", 0, L"Not a language id: /lang=10407"},
      {L"Setup.exe /lang=0000", 0, L"Not a language id: /lang=0000"},
      {L"Setup.exe /lang=-407", 0, L"Not a language id: /lang=-407"},
      // Known to the index below only by its primary language: accepted, as the lookup finds it.
      {L"Setup.exe /lang=0807", 0x0807, L""},
      {L"Setup.exe /lang=0411", 0x0411, L"No language file for /lang=0411"},
  };
  // The package's languages: German and Russian, under their full and primary ids.
  const auto hasFile = [](uint16_t id) { return id == 0x0407 || id == 0x0419 || id == 0x0C0A || (id & 0x3FF) == 7; };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "command line: " << row.commandLine);
    StartSwitches s = ParseStartSwitches(row.commandLine);
    // The lookup is passed in as a function, so the check needs no real package. For 0x0807 the
    // low ten bits are 7, the primary id of German, so the id is accepted and kept as typed; for
    // 0x0411 they are 0x11, which matches nothing here.
    CheckLanguageId(s, hasFile);
    EXPECT_EQ(0u, s.error.rfind(row.errorStart, 0)) << "error: " << testing::PrintToString(s.error);
    // The prefix check above accepts any message when nothing is expected. This line closes that
    // gap in both directions: an error is present exactly when the row names one.
    EXPECT_EQ(*row.errorStart == L'\0', s.error.empty());
    if (s.error.empty()) {
      EXPECT_EQ(row.langId, s.langId);
    }
  }
}

// Both ends of the range are allowed, 0 and 86400 (24 * 60 * 60), and 600 applies when the switch
// is absent. The value 4294967296 is 2 to the power of 32, which would wrap to 0 in a 32-bit
// number, so it must be refused before it can pass as "do not wait".
TEST(CommandLine, TheWaitForWindowsInstallerIsWholeSecondsUpToADay) {
  const struct {
    const wchar_t* commandLine;
    // The wait expected of an accepted line. Refused rows carry 0 as a filler that is not
    // compared.
    uint32_t seconds;
    const wchar_t* errorStart;  // empty when accepted
  } rows[] = {
      {L"Setup.exe", 600, L""},
      {L"Setup.exe /msiwait=0", 0, L""},
      {L"Setup.exe /MSIWAIT=120 /quiet", 120, L""},
      {L"Setup.exe /msiwait=86400", 86400, L""},
      {L"Setup.exe /msiwait=86401", 0, L"Not a number of seconds: /msiwait=86401 needs 0 to 86400"},
      {L"Setup.exe /msiwait=4294967296", 0, L"Not a number of seconds: /msiwait=4294967296"},
      {L"Setup.exe /msiwait=-1", 0, L"Not a number of seconds: /msiwait=-1"},
      {L"Setup.exe /msiwait=10s", 0, L"Not a number of seconds: /msiwait=10s"},
      {L"Setup.exe /msiwait=", 0, L"Missing value: /msiwait= needs a number of seconds"},
      {L"Setup.exe /msiwait", 0, L"Missing value: /msiwait needs a number of seconds"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "command line: " << row.commandLine);
    const StartSwitches s = ParseStartSwitches(row.commandLine);
    EXPECT_EQ(0u, s.error.rfind(row.errorStart, 0)) << "error: " << testing::PrintToString(s.error);
    EXPECT_EQ(*row.errorStart == L'\0', s.error.empty());
    if (s.error.empty()) {
      EXPECT_EQ(row.seconds, s.msiWaitSeconds);
    }
  }
}

// A temporary INI file of the test's own.
class SelectionFile : public testing::Test {
protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs running at the same time from sharing a file.
    // GetTempPathW ends its answer with a backslash, so the name can follow directly. A file left
    // by an earlier process with the same id is deleted next, since a test may rely on there being
    // none.
    m_path = std::wstring(temp) + L"orvo-selection-" + std::to_wstring(::GetCurrentProcessId()) + L".ini";
    ::DeleteFileW(m_path.c_str());
  }
  // Runs after a failed assertion too, so a test may stop early without leaving its file behind.
  // Where no file was made the deletion merely fails, and its result is ignored.
  void TearDown() override { ::DeleteFileW(m_path.c_str()); }
  std::wstring m_path;
};

TEST_F(SelectionFile, WhatIsSavedIsReplayed) {
  ASSERT_TRUE(WriteSelectionFile(m_path, {L"Alpha", L"Gamma"}, L"D:\\Tools\\Orvo Suite III\\"));
  // The quotes enclose the whole switch, not just its value, because a temporary path may contain
  // blanks and would otherwise be split into several arguments.
  StartSwitches s = ParseStartSwitches(L"Setup.exe /quiet \"/loadinf=" + m_path + L"\"");
  // The order matters: parsing supplies the file's path, this call takes the names and folder from
  // the file, and only then can CheckAppNames test names that came from the file as well as typed
  // ones.
  ApplySelectionFile(s);
  CheckAppNames(s, kKnown);
  ASSERT_EQ(L"", s.error);
  EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Gamma"}), s.apps);
  EXPECT_EQ(L"D:\\Tools\\Orvo Suite III\\", s.dir);
  EXPECT_EQ((std::vector<bool>{true, false, true}), StartSelection(s, kRows));

  // The command line's own /apps= and /dir= win over the file's.
  s = ParseStartSwitches(L"Setup.exe /quiet /apps=Beta /dir=E:\\O \"/loadinf=" + m_path + L"\"");
  ApplySelectionFile(s);
  EXPECT_EQ(L"", s.error);
  EXPECT_EQ((std::vector<std::wstring>{L"Beta"}), s.apps);
  EXPECT_EQ(L"E:\\O\\", s.dir);
}

// The file is named by a command line and written by the elevated program: a second name of another file
// there is refused (nothing is written into what it names); missing folders are made; a plain file of
// one name is replaced whole, and every character of a name comes back.
TEST_F(SelectionFile, IsWrittenOnlyAsAPlainFileOfOneName) {
  const std::wstring victim = m_path + L".victim";
  const std::wstring linked = m_path + L".linked";
  const HANDLE file = ::CreateFileW(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  ::WriteFile(file, "kept", 4, &written, nullptr);
  ::CloseHandle(file);
  // Not every file system can make hard links. The result is kept so that only the second-name
  // case is left out and the rest of the test still runs.
  const bool linkMade = ::CreateHardLinkW(linked.c_str(), victim.c_str(), nullptr) != FALSE;
  if (linkMade) {
    EXPECT_FALSE(WriteSelectionFile(linked, {L"Alpha"}, L"D:\\O\\"));
    // The buffer starts as zeros and the read takes at most 15 of its 16 bytes, so the text is
    // terminated whatever the file holds.
    char text[16] = {};
    const HANDLE read =
        ::CreateFileW(victim.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ::ReadFile(read, text, sizeof text - 1, &written, nullptr);
    ::CloseHandle(read);
    EXPECT_STREQ("kept", text);
  }
  ::DeleteFileW(linked.c_str());
  ::DeleteFileW(victim.c_str());

  // The longer list is written first so that a remainder would show: had the second write not
  // replaced the whole file, Alpha or Gamma or the old folder could come back with Beta.
  ASSERT_TRUE(WriteSelectionFile(m_path, {L"Alpha", L"Gamma", L"Beta"}, L"D:\\Old\\"));
  // The folder mixes a Cyrillic and an accented Latin letter. Code page 1251 has the first but not
  // the second, and 1252 the reverse, so a file stored in either would lose one of them.
  const std::wstring dir = L"D:\\Tools \u0436\u00e9\\Orvo Suite III\\";
  ASSERT_TRUE(WriteSelectionFile(m_path, {L"Beta"}, dir));
  StartSwitches s = ParseStartSwitches(L"Setup.exe /quiet \"/loadinf=" + m_path + L"\"");
  ApplySelectionFile(s);
  EXPECT_EQ(L"", s.error);
  EXPECT_EQ(std::vector<std::wstring>{L"Beta"}, s.apps);
  EXPECT_EQ(dir, s.dir);
  // The skip comes last, after the checks that need no link have run, so that the missing case is
  // reported instead of passing unnoticed.
  if (!linkMade) GTEST_SKIP() << "this file system makes no hard links: the second-name case did not run";
}

TEST_F(SelectionFile, AnUnreadableOrEmptyFileRefusesTheRun) {
  const struct {
    // Null and the empty string are different cases: without a file the message says it cannot be
    // read, while a file that exists but holds nothing gets the other message.
    const char* content;  // null: no file at all
    const wchar_t* errorStart;
  } cases[] = {
      {nullptr, L"Cannot read the /loadinf= file "},
      {"", L"The /loadinf= file "},
      {"[Other]\r\nApps=Alpha\r\n", L"The /loadinf= file "},
      {"[Selection]\r\nDir=Tools\r\n", L"The /loadinf= file "},
      {"[Selection]\r\nApps=Alpha,Delta\r\n", L"Unknown application: Delta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content == nullptr ? "no file" : c.content);
    ::DeleteFileW(m_path.c_str());
    if (c.content != nullptr) {
      const HANDLE file = ::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, file);
      DWORD written = 0;
      ::WriteFile(file, c.content, static_cast<DWORD>(strlen(c.content)), &written, nullptr);
      ::CloseHandle(file);
    }
    StartSwitches s = ParseStartSwitches(L"Setup.exe /quiet \"/loadinf=" + m_path + L"\"");
    ApplySelectionFile(s);
    // Runs even when the file has already been refused, so the first error has to survive it. For
    // the last case this call is the one that finds the fault: the file reads well, but Delta is
    // not a known name.
    CheckAppNames(s, kKnown);
    EXPECT_EQ(0u, s.error.rfind(c.errorStart, 0)) << testing::PrintToString(s.error);
  }
}

}  // namespace

namespace {

// The rows of the README's table whose header line is header, each cell without its code marks.
std::vector<std::pair<std::string, std::string>> ReadmeTable(const std::string& readme, const std::string& header) {
  std::vector<std::pair<std::string, std::string>> rows;
  // The line breaks on both sides make the header match as a whole line, not as part of a longer
  // one. They also mean that carriage returns must be gone from the text beforehand.
  size_t at = readme.find("\n" + header + "\n");
  // A missing table gives no rows, which the caller notices as a difference in the row count.
  if (at == std::string::npos) return rows;
  at = readme.find('\n', readme.find('\n', at + 1) + 1) + 1;  // past the header and the separator line
  // The table ends at the first line that does not begin with a bar, or at the end of the text.
  while (at < readme.size() && readme[at] == '|') {
    const size_t end = readme.find('\n', at);
    std::string line = readme.substr(at, end - at);
    std::string plain;
    for (const char c : line) {
      if (c != '`') plain += c;
    }
    const size_t middle = plain.find(" | ");
    // The numbers drop the bars and blanks around the cells. For "| a | b |", nine characters
    // long, middle is 3: the first cell is one character from position 2, the second is 9 - 3 - 5
    // = 1 character from position 6.
    rows.emplace_back(plain.substr(2, middle - 2), plain.substr(middle + 3, plain.size() - middle - 5));
    // A last row without a line break has no end position, so the walk is moved to the end of the
    // text to stop the loop.
    at = end == std::string::npos ? readme.size() : end + 1;
  }
  return rows;
}

// Keeps the low byte of each character, which is exact for ASCII. Help texts compared through it
// should stay within ASCII, since any other character would be cut and could not be relied on to
// match the README.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (const wchar_t* c = text; *c != L'\0'; ++c) out += static_cast<char>(*c);
  return out;
}

TEST(CommandLine, TheReadmeTablesAreTheHelpTexts) {
  std::string readme;
  {
    const HANDLE file =
        ::CreateFileA(ORVO_README_PATH, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << ORVO_README_PATH;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) readme.append(buffer, read);
    ::CloseHandle(file);
  }
  // A checkout with Windows line ends would otherwise leave a carriage return before each line
  // break, and the header search would find no table.
  readme.erase(std::remove(readme.begin(), readme.end(), '\r'), readme.end());
  const struct {
    const char* header;
    const std::vector<HelpRow>& rows;
  } tables[] = {{"| switch | meaning |", SwitchHelpRows()}, {"| code | when |", ExitCodeHelpRows()}};
  const std::wstring help = StartSwitchesHelp();
  for (const auto& table : tables) {
    SCOPED_TRACE(table.header);
    const auto readmeRows = ReadmeTable(readme, table.header);
    // Must stop the test when the counts differ, because the loop below uses one index for both
    // lists and would read past the end of the shorter help table.
    ASSERT_EQ(table.rows.size(), readmeRows.size());
    for (size_t i = 0; i < readmeRows.size(); ++i) {
      EXPECT_EQ(Narrow(table.rows[i].first), readmeRows[i].first);
      // The README cell is compared after its code marks are removed, so the help text itself has
      // to be written without them.
      EXPECT_EQ(Narrow(table.rows[i].meaning), readmeRows[i].second);
      // And the printed help says the same.
      EXPECT_NE(std::wstring::npos, help.find(table.rows[i].meaning)) << readmeRows[i].second;
    }
  }
}

}  // namespace
