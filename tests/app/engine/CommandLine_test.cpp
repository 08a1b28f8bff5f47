#include <gtest/gtest.h>

#include "engine/CommandLine.h"

namespace {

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

TEST(CommandLine, SwitchesTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "command line: " << c.commandLine);
    const StartSwitches s = ParseStartSwitches(c.commandLine);
    EXPECT_EQ(c.uninstall, s.uninstall) << "uninstall";
    EXPECT_EQ(c.silent, s.silent) << "silent";
    EXPECT_EQ(c.selectAll, s.selectAll) << "select all";
  }
}

}  // namespace
