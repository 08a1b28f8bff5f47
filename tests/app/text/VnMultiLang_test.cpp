#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/TestUtil.h"
#include "system/IniAccess.h"
#include "text/VnMultiLang.h"

namespace {

using gs::VnMultiLang;
using orvotest::TempDir;

// A package folder of its own for each test; the instance is pointed at it and restored afterwards.
class VnMultiLangTest : public ::testing::Test {
protected:
  // Both values are saved before the folder is changed, so TearDown can restore what the instance
  // had when the test began.
  void SetUp() override {
    m_savedFolder = Lang().GetModuleFolder();
    m_savedId = Lang().GetLangId();
    Lang().SetModuleFolderForTest(m_dir.Path());
  }
  void TearDown() override {
    // The instance outlives the test while m_dir does not, so it must not go on pointing at the
    // temporary folder.
    Lang().SetModuleFolderForTest(m_savedFolder);
    Lang().SetLangId(m_savedId);
  }
  static VnMultiLang& Lang() { return VnMultiLang::GetInstance(); }

  // Replaces the whole index with the given lines under their section header. Tests call it again
  // in mid-test and expect the new content at the next lookup.
  void WriteIndex(const std::string& body) {
    orvotest::MakeFolders(m_dir.Path() + "LangFiles");
    ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "LangFiles\\VnMultiLang.ini", "[Languages]\r\n" + body));
  }
  // The file is written as UTF-16, so umlauts and other non-ANSI letters do not depend on the
  // machine's code page.
  void WriteLanguage(const std::string& name, const std::wstring& body) {
    const std::string folder = m_dir.Path() + "LangFiles\\" + name;
    orvotest::MakeFolders(folder);
    ASSERT_TRUE(orvotest::WriteUtf16File(folder + "\\" + name + ".ini", L"[Translations]\r\n" + body));
  }

  TempDir m_dir;
  std::string m_savedFolder;
  uint16_t m_savedId = 0;
};

TEST_F(VnMultiLangTest, StartsWithTheSystemLanguageAndTheProgramFolder) {
  // SetUp has already pointed the instance at the temporary folder, so the saved one is put back
  // before it is checked.
  Lang().SetModuleFolderForTest(m_savedFolder);
  EXPECT_EQ(orvotest::BinDir(), Lang().GetModuleFolder());
  EXPECT_EQ(::GetSystemDefaultLangID(), m_savedId);
}

TEST_F(VnMultiLangTest, LanguageNameFromFourDigitThenTwoDigitKey) {
  // German is listed under 07 and once more under 0407 with the marker as its value, so 0x0407 has
  // to pass over the four-digit entry and find the two-digit one.
  WriteIndex(
      "0804=Chinese\r\n09=English\r\n07=German\r\n0407=Error 737\r\n03FF=Full\r\nFF=Primary\r\n"
      "0416=\r\n");
  const struct {
    uint16_t id;
    const char* name;
  } cases[] = {
      {0x0804, "Chinese"},                       // four digits, upper case
      {0x0C09, "English"},                       // only the primary language listed
      {0x0C07, "German"},  {0x0407, "German"},   // the marker as a value counts as missing
      {0x0411, "English"},                       // not listed at all
      {0x03FF, "Full"},    {0x07FF, "Primary"},  // primary 0x3FF: only its low 8 bits make the key
      {0x0416, ""},                              // an empty name is a name
  };
  // As an example, 0x0C09 has no entry "0C09"; its primary language is 0x0C09 & 0x3FF = 0x009,
  // which gives the key "09" and so English.
  for (const auto& c : cases) {
    Lang().SetLangId(c.id);
    EXPECT_EQ(c.id, Lang().GetLangId());
    EXPECT_EQ(c.name, Lang().GetLangName()) << std::hex << c.id;
  }
  // This id is found only by its two-digit key, and the path is still built from the name, which
  // serves as both folder and file name.
  Lang().SetLangId(0x0C07);
  EXPECT_EQ(m_dir.Path() + "LangFiles\\German\\German.ini", Lang().GetLangFilePath());
  EXPECT_EQ(m_dir.Path() + "LangFiles\\English\\", Lang().GetEnglishFolder());
}

// What /lang= accepts: an id the index names, whose language file is there.
TEST_F(VnMultiLangTest, ALanguageFileIsThereOnlyWhenTheIndexNamesOneThatExists) {
  WriteIndex("0407=German\r\n19=Russian\r\n0411=Japanese\r\n");
  WriteLanguage("German", L"OK=Gut\r\n");
  WriteLanguage("Russian", L"OK=Da\r\n");
  const struct {
    uint16_t id;
    bool has;
  } rows[] = {{0x0407, true}, {0x0419, true}, {0x0819, true}, {0x0807, false}, {0x0411, false}, {0x0409, false}};
  for (const auto& row : rows) {
    EXPECT_EQ(row.has, Lang().HasLanguageFile(row.id)) << std::hex << row.id;
  }
  // The id in use is not changed by asking.
  Lang().SetLangId(0x0409);
  (void)Lang().HasLanguageFile(0x0407);
  EXPECT_EQ(0x0409, Lang().GetLangId());
  EXPECT_EQ("English", Lang().GetLangName());
}

// The name becomes a folder and a file below LangFiles: a package's index that names a path elsewhere
// (a planted translation, a share, a device) is read as naming none, and the next key or English is taken.
TEST_F(VnMultiLangTest, ANameThatIsNoBareFileNameCountsAsMissing) {
  const char* const names[] = {"..\\..\\Temp", "..", ".",    "German\\..\\..\\x", "C:Evil", "\\\\server\\share",
                               "a/b",          "x*", "con<", "tab\tname"};
  for (const char* name : names) {
    WriteIndex(std::string("0407=") + name + "\r\n07=German\r\n0807=" + name + "\r\n");
    Lang().SetLangId(0x0407);
    EXPECT_EQ("German", Lang().GetLangName()) << name;
    Lang().SetLangId(0x0807);
    EXPECT_EQ("German", Lang().GetLangName()) << name;
    WriteIndex(std::string("0407=") + name + "\r\n07=" + name + "\r\n");
    Lang().SetLangId(0x0407);
    EXPECT_EQ("English", Lang().GetLangName()) << name;
    EXPECT_EQ(m_dir.Path() + "LangFiles\\English\\English.ini", Lang().GetLangFilePath()) << name;
  }
}

TEST_F(VnMultiLangTest, MissingIndexMeansEnglish) {
  Lang().SetLangId(0x0407);
  EXPECT_EQ("English", Lang().GetLangName());
  // The index now exists but lists nothing, which must give the same answer as no file at all.
  WriteIndex("");
  EXPECT_EQ("English", Lang().GetLangName());
}

TEST_F(VnMultiLangTest, TextFallsBackToEnglishThenToTheKey) {
  WriteIndex("0407=German\r\n");
  // "Empty" and "Marker" look alike but differ: an empty value counts as found and stops the
  // search, while the marker sends it on to English. "Literal" holds a backslash and an n, which
  // must come back as two characters and not as a line break.
  WriteLanguage("German",
                L"Install=Installieren\r\nEmpty=\r\nMarker=Error 737\r\nNearMarker=error 737\r\n"
                L"Literal=Zeile\\nZwei\r\nUmlaut=Größe\r\nBothMarked=Error 737\r\n");
  // "BothMarked" has the marker here as well, so neither file answers and the key itself is the
  // result.
  WriteLanguage("English",
                L"Install=Install\r\nOnlyEnglish=Only in English\r\nMarker=English text\r\n"
                L"BothMarked=Error 737\r\nEmpty=English empty\r\n");
  Lang().SetLangId(0x0407);
  const struct {
    const wchar_t* key;
    const wchar_t* text;
  } cases[] = {
      {L"Install", L"Installieren"},        {L"install", L"Installieren"},  // keys match without regard to case
      {L"OnlyEnglish", L"Only in English"}, {L"Nowhere", L"Nowhere"},
      {L"Marker", L"English text"},         {L"NearMarker", L"error 737"},  // only the exact marker counts as missing
      {L"BothMarked", L"BothMarked"},       {L"Empty", L""},                // found: no fallback
      {L"Literal", L"Zeile\\nZwei"},        {L"Umlaut", L"Gr\u00f6\u00dfe"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Lang().GetText(c.key)) << orvotest::Narrow(c.key);
  EXPECT_EQ(L"Installieren", TranslateText(L"Install"));

  // A language without an entry reads the English file directly.
  Lang().SetLangId(0x0419);
  EXPECT_EQ(L"Install", Lang().GetText(L"Install"));
  // The same key gave an empty text under German, where it was found empty. Here the English file
  // is the first one read, so its value shows.
  EXPECT_EQ(L"English empty", Lang().GetText(L"Empty"));
}

TEST_F(VnMultiLangTest, LongValuesAreCutTo4095Characters) {
  WriteIndex("0409=English\r\n");
  std::wstring longText;
  // Running through the alphabet makes a shifted or wrongly joined text differ from the expected
  // one, which a single repeated letter would hide.
  for (int i = 0; i < 5000; ++i) longText += static_cast<wchar_t>(L'a' + i % 26);
  // "Long" has 5000 characters and loses 905 of them; "Exact" has just 4095 and must come back
  // whole, which checks both sides of the limit.
  WriteLanguage("English", L"Long=" + longText + L"\r\nExact=" + longText.substr(0, 4095) + L"\r\n");
  Lang().SetLangId(0x0409);
  EXPECT_EQ(longText.substr(0, 4095), Lang().GetText(L"Long"));
  EXPECT_EQ(longText.substr(0, 4095), Lang().GetText(L"Exact"));
}

TEST_F(VnMultiLangTest, BrokenFilesNeverStopTheLookup) {
  orvotest::MakeFolders(m_dir.Path() + "LangFiles\\German");
  orvotest::MakeFolders(m_dir.Path() + "LangFiles\\English");
  Lang().SetLangId(0x0407);
  // Nothing at all.
  EXPECT_EQ(L"Install", Lang().GetText(L"Install"));
  // Empty files.
  ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "LangFiles\\VnMultiLang.ini", ""));
  ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "LangFiles\\German\\German.ini", ""));
  ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "LangFiles\\English\\English.ini", ""));
  EXPECT_EQ("English", Lang().GetLangName());
  EXPECT_EQ(L"Install", Lang().GetText(L"Install"));
  // A language name far longer than any path (the reader cuts it at 65535): its file cannot exist, English
  // answers.
  WriteIndex("0407=" + std::string(100000, 'G') + "\r\n");
  WriteLanguage("English", L"Install=Install now\r\n");
  EXPECT_EQ(65535u, Lang().GetLangName().size());
  EXPECT_EQ(L"Install now", Lang().GetText(L"Install"));
  // Huge files with garbage around the wanted line.
  std::wstring junk;
  for (int i = 0; i < 20000; ++i) junk += L"Key" + std::to_wstring(i) + L"=" + std::wstring(50, L'x') + L"\r\n";
  WriteIndex("0407=German\r\n");
  WriteLanguage("German", junk + L"Install=Installieren\r\n" + std::wstring(300000, L'#'));
  EXPECT_EQ(L"Installieren", Lang().GetText(L"Install"));
}

// The package's own language files (copied beside the programs at build time).
TEST(VnMultiLangPackage, EveryLanguageHoldsEveryKey) {
  // Only the keys listed here are checked, so a text added to the programs needs its key added
  // here as well.
  static const wchar_t* const kKeys[] = {L"RebootingRequestMessage",
                                         L"Warning",
                                         L"Application",
                                         L"State",
                                         L"Size",
                                         L"Package Version",
                                         L"Installed Version",
                                         L"Close",
                                         L"Minimize",
                                         L"Clear All",
                                         L"Select All",
                                         L"Install",
                                         L"Uninstall",
                                         L"Leave",
                                         L"DestFolder",
                                         L"Select the application:",
                                         L"InstallDescription",
                                         L"UninstallDescription",
                                         L"Destination folder:",
                                         L"Requirement space:",
                                         L"Available space:",
                                         L"Installed",
                                         L"none",
                                         L"Installing...",
                                         L"Installing",
                                         L"Uninstalling",
                                         L"Uninstalled",
                                         L"Uninstalling...",
                                         L"Preparing...",
                                         L"Complete",
                                         L"InstallFinish",
                                         L"UninstallFinish",
                                         L"MissionComplete",
                                         L"RebootTips1",
                                         L"RebootTips2",
                                         L"RebootTitle",
                                         L"Error",
                                         L"TryAgainMessage",
                                         L"OK",
                                         L"Cancel",
                                         L"YES",
                                         L"NO"};
  // Each language comes with two ids that share a primary language: 0x0407 and 0x0807 both give
  // 0x007 under the mask 0x3FF. Both must lead to the same name.
  const struct {
    uint16_t id;
    const char* name;
  } languages[] = {{0x0409, "English"}, {0x0C09, "English"}, {0x0407, "German"},
                   {0x0807, "German"},  {0x0419, "Russian"}, {0x0819, "Russian"}};

  VnMultiLang& lang = VnMultiLang::GetInstance();
  const uint16_t savedId = lang.GetLangId();
  // Fails when the shared instance still points somewhere else, in which case the checks below
  // would read the wrong files.
  ASSERT_EQ(orvotest::BinDir(), lang.GetModuleFolder());
  ASSERT_TRUE(orvotest::FileExists(orvotest::BinDir() + "LangFiles\\VnMultiLang.ini"));
  for (const auto& l : languages) {
    lang.SetLangId(l.id);
    ASSERT_EQ(l.name, lang.GetLangName()) << std::hex << l.id;
    const std::wstring file = orvotest::Widen(lang.GetLangFilePath());
    for (const wchar_t* key : kKeys) {
      // Reads the language's own file directly, because GetText would fall back to English and
      // hide a missing key. The marker is the default here, so it comes back exactly when the key
      // is absent or holds the marker itself.
      const std::wstring text = ReadIniStringW(file, L"Translations", key, L"Error 737");
      EXPECT_NE(L"Error 737", text) << l.name << " lacks " << orvotest::Narrow(key);
      // An empty value counts as found and would show as a blank label without any fallback.
      EXPECT_FALSE(text.empty()) << l.name << " " << orvotest::Narrow(key);
      // The lookup must return the file's text unchanged, neither cut nor taken from another
      // language.
      EXPECT_EQ(text, lang.GetText(key));
    }
    // The status-line prefix keeps the blank that separates it from the application name.
    const std::wstring prefix = lang.GetText(L"Uninstalling...");
    // Reading an INI value drops blanks at its end unless the value is quoted, so the blank
    // survives only with quotes in the file. The next check makes sure those quotes are not part
    // of the text.
    EXPECT_EQ(L' ', prefix.back()) << l.name;
    EXPECT_NE(L'"', prefix.front()) << l.name;
  }
  lang.SetLangId(0x0407);
  EXPECT_EQ(L"Installieren", lang.GetText(L"Install"));
  lang.SetLangId(0x0419);
  // The expected Russian word is written in escapes, so the check does not depend on how the
  // compiler reads this source file's encoding.
  EXPECT_EQ(L"\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u0438\u0442\u044c", lang.GetText(L"Install"));
  // This test has no fixture to restore the shared instance, so it puts the language id back
  // itself.
  lang.SetLangId(savedId);
}

}  // namespace
