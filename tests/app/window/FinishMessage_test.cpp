#include "window/FinishMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Names(int count) {
  std::vector<std::wstring> names;
  for (int i = 1; i <= count; ++i) names.push_back(L"App" + std::to_wstring(i));
  return names;
}

struct Case {
  int failed;
  int lines;  // the popup's message lines
  const wchar_t* more;
  const wchar_t* expected;
};

// Eight lines are the popup's at every scale: two for the header, six for the names or five and the count.
const Case kCases[] = {
    {1, 8, L"and %d more", L"Failed:\nApp1"},
    {6, 8, L"and %d more", L"Failed:\nApp1\nApp2\nApp3\nApp4\nApp5\nApp6"},
    {7, 8, L"and %d more", L"Failed:\nApp1\nApp2\nApp3\nApp4\nApp5\nand 2 more"},
    {40, 8, L"and %d more", L"Failed:\nApp1\nApp2\nApp3\nApp4\nApp5\nand 35 more"},
    // A translation without the number's place still gets the number; one with "%s" is no format.
    {7, 8, L"more", L"Failed:\nApp1\nApp2\nApp3\nApp4\nApp5\n2 more"},
    {7, 8, L"%s %n and %d", L"Failed:\nApp1\nApp2\nApp3\nApp4\nApp5\n%s %n and 2"},
    // A popup too small for the header alone still counts every failure.
    {3, 1, L"and %d more", L"Failed:\nand 3 more"},
};

TEST(FinishMessage, NamesWhatFitsAndCountsTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.failed << " failed, " << c.lines << " lines");
    EXPECT_EQ(c.expected, FinishFailedMessage(L"Failed:", Names(c.failed), c.lines, c.more));
  }
}

}  // namespace
