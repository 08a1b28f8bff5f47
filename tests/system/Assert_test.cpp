#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/AssertThrower.h"
#include "system/Assert.h"

namespace {

std::string ReportOf(const char* expression, const char* file, int line) {
  orvotest::ScopedAssertThrower thrower;
  try {
    rook::AssertFailed(expression, file, line);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no report";
}

// The report names the expression, the file without its folders and the line; a long expression is cut
// at the report's room, never written past it.
TEST(Assert, TheReportNamesExpressionFileAndLine) {
  EXPECT_EQ("Assertion failed: width > 0, file Bitmap.cpp, line 42",
            ReportOf("width > 0", "C:\\src\\vcl/Bitmap.cpp", 42));
  EXPECT_EQ("Assertion failed: x, file a.cpp, line 2147483647", ReportOf("x", "a.cpp", 2147483647));

  const std::string longExpression(3000, 'e');
  const std::string report = ReportOf(longExpression.c_str(), "a.cpp", 1);
  EXPECT_EQ(1023u, report.size());
  EXPECT_EQ("Assertion failed: " + std::string(1023 - 18, 'e'), report);
}

}  // namespace
