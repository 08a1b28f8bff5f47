/*
 * Tests the decision whether a machine is supported, from the plain rules for CPU signature and
 * board name up to the whole path through a loaded library. The fixture copies a substitute
 * library into a temporary folder, steers it by an ini file beside it and reads back its call log.
 * Counting probes answer for the processor and the board, so a test can tell which of them were
 * asked.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "board/ModelSupport.h"
#include "engine/SuiteKeys.h"
#include "support/TestUtil.h"

namespace {

using orvotest::TempDir;

// The first four letters of the CPUID vendor string, "Genu", as a little-endian register: bytes 47
// 65 6E 75.
constexpr uint32_t kGenu = 0x756E6547;
constexpr uint32_t kAuth = 0x68747541;  // another vendor's EBX

// The low four bits, the stepping, do not count: 0x306C0, 0x306C3 and 0x306CF all pass. The digits
// above them do, so 0x306D4 and 0x406C3 fail, and the vendor has to match as well.
TEST(ModelSupport, CpuSignatureRule) {
  const struct {
    uint32_t ebx0;
    uint32_t eax1;
    bool supported;
  } cases[] = {
      {kGenu, 0x000306C3, true},  {kGenu, 0x000306C0, true},
      {kGenu, 0x000306CF, true},  {kGenu, 0x00040671, true},
      {kGenu, 0x000306D4, false}, {kGenu, 0x000406C3, false},
      {kGenu, 0x100306C3, false},  // bits above the signature count too
      {kAuth, 0x000306C3, false}, {0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.supported, IsSupportedCpuSignature(c.ebx0, c.eax1)) << std::hex << c.ebx0 << " " << c.eax1;
}

// The name may stand anywhere in the product string and in either letter case, but unbroken: "PRO
// ZR71K-A" passes, "ZR7 1K" does not.
TEST(ModelSupport, BoardNameRule) {
  const struct {
    const char* product;
    bool supported;
  } cases[] = {{"zr71k", true},   {"PRO ZR71K-A", true}, {"Zr71kX", true},        {"ZR71", false},
               {"ZR7 1K", false}, {"", false},           {"B450 TOMAHAWK", false}};
  for (const auto& c : cases) EXPECT_EQ(c.supported, IsSupportedBoardName(c.product)) << c.product;
}

// A package folder with the substitute library and its answers; the suite key is removed afterwards.
class ModelSupportTest : public ::testing::Test {
protected:
  // A force value left by an aborted run would decide a test before the library is asked.
  void SetUp() override { orvotest::RegDeleteTree(KeyPath()); }
  void TearDown() override { orvotest::RegDeleteTree(KeyPath()); }

  static std::string KeyPath() {
    std::string key = suite::kSuiteKey;
    if (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
  }

  // Puts the chosen variant under the fixed name VnAcpi.dll. The old ini goes first, so empty
  // answers mean a library without an ini, not one with the answers of the previous call. The call
  // log is not cleared here.
  void InstallLibrary(const std::string& answers, const char* variant = "VnAcpi.dll") {
    ASSERT_TRUE(orvotest::CopyFileTo(orvotest::BinDir() + variant, m_dir.Path() + "VnAcpi.dll"));
    const std::string ini = m_dir.Path() + "VnAcpi.ini";
    ::DeleteFileA(ini.c_str());
    if (!answers.empty()) {
      ASSERT_TRUE(orvotest::WriteTextFile(ini, "[Answers]\r\n" + answers));
    }
  }

  std::wstring LibraryPath() const { return m_dir.PathW() + L"VnAcpi.dll"; }
  std::string CallLog() const { return orvotest::ReadTextFile(m_dir.Path() + "VnAcpi.dll.log"); }

  // Probes that answer from fixed CPUID values and a fixed board name, and count their calls.
  ModelProbes Probes(uint32_t ebx0, uint32_t eax1, const std::string& board) {
    // The values are captured by copy, since the probes run after this function has returned; the
    // counters belong to the fixture and add up over several calls.
    return ModelProbes{[this, ebx0, eax1] {
                         ++m_cpuCalls;
                         return IsSupportedCpuSignature(ebx0, eax1);
                       },
                       [this, board] {
                         ++m_boardCalls;
                         return IsSupportedBoardName(board);
                       }};
  }

  void SetForceValue(const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &key, nullptr));
    ::RegSetValueExA(key, kForceInstallValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
    ::RegCloseKey(key);
  }

  TempDir m_dir;
  int m_cpuCalls = 0;
  int m_boardCalls = 0;
};

// Version 3 without bit 0x40 is supported; version 2 without it is not, even with a matching CPU
// and board. With the bit set, a matching CPU or a matching board is enough. An unreadable item
// gives the same results as a clear bit. 0xFFFFFFBF is every bit but 0x40, so it still passes. The
// argument count only has to be positive: 0 and -7 fail, 0x7FFFFFFF passes.
TEST_F(ModelSupportTest, DecisionFollowsTheLibraryFlagCpuAndBoard) {
  const struct {
    const char* name;
    std::string answers;
    uint32_t ebx0;
    uint32_t eax1;
    const char* board;
    bool supported;
  } cases[] = {
      {"no answers file: a supported board", "", kAuth, 0x00A20F12, "B450", true},
      {"version 3, flag clear", "MbifVersion=3\r\nItem60008=0x0\r\n", kAuth, 0, "B450", true},
      {"version 2, flag clear", "MbifVersion=2\r\nItem60008=0x0\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"version 3, flag, matching cpu", "MbifVersion=3\r\nItem60008=0x40\r\n", kGenu, 0x000306C3, "B450", true},
      {"version 2, flag, other cpu, board upper case", "MbifVersion=2\r\nItem60008=0x40\r\n", kAuth, 0x000306C3,
       "PRO ZR71K-A", true},
      {"version 3, flag, other cpu and board", "MbifVersion=3\r\nItem60008=0x40\r\n", kGenu, 0x000306D4, "B450", false},
      {"version 3, item unreadable", "MbifVersion=3\r\nItem60008=0x40\r\nGetItemFails=1\r\n", kAuth, 0, "B450", true},
      {"version 2, item unreadable", "MbifVersion=2\r\nItem60008=0x40\r\nGetItemFails=1\r\n", kGenu, 0x000306C3,
       "ZR71K", false},
      {"every other bit set", "MbifVersion=3\r\nItem60008=0xFFFFFFBF\r\n", kAuth, 0, "B450", true},
      {"every bit set", "MbifVersion=3\r\nItem60008=0xFFFFFFFF\r\n", kAuth, 0, "B450", false},
      {"garbage version", "MbifVersion=0xDEADBEEF\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"init fails", "InitFails=1\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"mbif fails", "MbifFails=1\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"no arguments", "ArgCount=0\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"negative count", "ArgCount=-7\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"huge count", "ArgCount=0x7FFFFFFF\r\n", kAuth, 0, "B450", true},
      {"no first argument", "FirstArgFails=1\r\n", kGenu, 0x000306C3, "ZR71K", false},
      {"no argument data", "ArgDataNull=1\r\n", kGenu, 0x000306C3, "ZR71K", false},
  };
  for (const auto& c : cases) {
    // Overwrites the DLL of the previous case, which Windows allows only once that copy is
    // unloaded.
    InstallLibrary(c.answers);
    m_cpuCalls = m_boardCalls = 0;
    EXPECT_EQ(c.supported, IsModelSupported(LibraryPath(), Probes(c.ebx0, c.eax1, c.board))) << c.name;
    // Loaded for the call only.
    EXPECT_EQ(nullptr, ::GetModuleHandleW(LibraryPath().c_str())) << c.name;
  }
}

TEST_F(ModelSupportTest, ProcessorIsAskedOnlyForFlaggedBoardsAndBoardOnlyWithoutMatchingCpu) {
  InstallLibrary("MbifVersion=3\r\nItem60008=0x0\r\n");
  EXPECT_TRUE(IsModelSupported(LibraryPath(), Probes(kGenu, 0x000306C3, "ZR71K")));
  EXPECT_EQ(0, m_cpuCalls);
  EXPECT_EQ(0, m_boardCalls);

  InstallLibrary("MbifVersion=3\r\nItem60008=0x40\r\n");
  EXPECT_TRUE(IsModelSupported(LibraryPath(), Probes(kGenu, 0x000306C3, "ZR71K")));
  EXPECT_EQ(1, m_cpuCalls);
  EXPECT_EQ(0, m_boardCalls);
  // The counters are not reset between calls, so this one, whose CPU does not match, raises them
  // from 1 and 0 to 2 and 1.
  EXPECT_TRUE(IsModelSupported(LibraryPath(), Probes(kAuth, 0, "ZR71K")));
  EXPECT_EQ(2, m_cpuCalls);
  EXPECT_EQ(1, m_boardCalls);
}

TEST_F(ModelSupportTest, LibraryGetsTheAgreedArguments) {
  InstallLibrary("");
  ASSERT_TRUE(IsModelSupported(LibraryPath(), Probes(kAuth, 0, "")));
  const std::string log = CallLog();
  EXPECT_NE(std::string::npos, log.find("VnAcpi.dll|AcpiInit\n")) << log;
  EXPECT_NE(std::string::npos, log.find("VnAcpi.dll|AcpiMbif size=4096\n")) << log;
  EXPECT_NE(std::string::npos, log.find("VnAcpi.dll|AcpiGetItem item=0x60008 in=0x0\n")) << log;
}

// CPU and board match in each call, so a false can only come from the library failing to load or
// to offer its exports.
TEST_F(ModelSupportTest, MissingLibraryOrExportIsUnsupported) {
  EXPECT_FALSE(IsModelSupported(LibraryPath(), Probes(kGenu, 0x000306C3, "ZR71K")));
  InstallLibrary("MbifVersion=3\r\n", "VnAcpiNoItem.dll");
  EXPECT_FALSE(IsModelSupported(LibraryPath(), Probes(kGenu, 0x000306C3, "ZR71K")));
  EXPECT_EQ("", CallLog());  // no export is called before all six are found
  // Not a library at all.
  ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "VnAcpi.dll", "MZ not really"));
  EXPECT_FALSE(IsModelSupported(LibraryPath(), Probes(kGenu, 0x000306C3, "ZR71K")));
}

TEST_F(ModelSupportTest, ExactForceSentenceSkipsTheLibrary) {
  SetForceValue(kForceInstallSentence);
  EXPECT_TRUE(IsModelSupported(LibraryPath(), Probes(kAuth, 0, "")));  // the library does not even exist
  // InitFails alone would make the answer false, so true shows that the library was not consulted.
  InstallLibrary("InitFails=1\r\n");
  EXPECT_TRUE(IsModelSupported(LibraryPath(), Probes(kAuth, 0, "")));
  EXPECT_EQ("", CallLog());
  EXPECT_EQ(0, m_cpuCalls + m_boardCalls);
}

// Each variant misses the sentence narrowly, except the last, which is empty. Two calls are needed
// per variant: false without the DLL shows that the value did not force the answer, true with the
// DLL shows that it did not block it either.
TEST_F(ModelSupportTest, NearForceSentencesLeaveTheDecisionToTheLibrary) {
  const std::string sentence = kForceInstallSentence;
  std::string lower = sentence;
  lower[0] = 'w';
  const std::string variants[] = {lower, sentence + " ", " " + sentence, sentence.substr(0, sentence.size() - 1), ""};
  for (const auto& v : variants) {
    SetForceValue(v);
    ::DeleteFileA((m_dir.Path() + "VnAcpi.dll").c_str());
    EXPECT_FALSE(IsModelSupported(LibraryPath(), Probes(kAuth, 0, ""))) << "'" << v << "'";
    InstallLibrary("");
    EXPECT_TRUE(IsModelSupported(LibraryPath(), Probes(kAuth, 0, ""))) << "'" << v << "'";
  }
}

// The demo package ships the library without answers beside the program: a supported board. The
// board name of the test machine's SMBIOS table is empty.
TEST_F(ModelSupportTest, ProgramFolderLibrarySaysSupported) {
  ASSERT_FALSE(orvotest::FileExists(orvotest::BinDir() + "VnAcpi.ini"));
  EXPECT_TRUE(IsModelSupported());
  // The board name alone would not do, so the support above comes from the library.
  EXPECT_FALSE(IsSupportedBoard());
}

}  // namespace
