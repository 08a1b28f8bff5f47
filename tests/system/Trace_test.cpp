#include <gtest/gtest.h>

#include <string>

#include "system/Trace.h"

namespace {

// The conversions the program's traces use, as the system's formatter gives them: a wide string in a
// narrow trace is %ls, and a long text is cut, never written past the buffer.
TEST(Trace, FormatsTheConversionsTheProgramUses) {
  EXPECT_EQ("Failed to start C:\\pkg\\a.exe (2)", rook::TraceText("Failed to start %ls (%lu)", L"C:\\pkg\\a.exe", 2ul));
  EXPECT_EQ("The imaging factory cannot be made (0x80004005)",
            rook::TraceText("The imaging factory cannot be made (0x%08lx)", 0x80004005ul));
  EXPECT_EQ("(0x0000002a)", rook::TraceText("(0x%08lx)", 42ul));
  EXPECT_EQ("bSupportOrvo_Suite_III = 1 / -3", rook::TraceText("bSupportOrvo_Suite_III = %d / %d", 1, -3));
  EXPECT_EQ("Assertion failed: x", rook::TraceText("%s", "Assertion failed: x"));

  const std::string longText(3000, 'a');
  EXPECT_EQ(std::string(1023, 'a'), rook::TraceText("%s", longText.c_str()));
}

}  // namespace
