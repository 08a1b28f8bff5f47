#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "window/ErrorBoxes.h"

namespace {

TEST(ErrorBoxes, StartFailureNamesTheSystemError) {
  EXPECT_EQ("CreateProcess failed (2).\n", StartFailureText(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ("CreateProcess failed (193).\n", StartFailureText(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ("CreateProcess failed (-1).\n", StartFailureText(0xFFFFFFFFu));
}

TEST(ErrorBoxes, UninstallFailureNamesTheApplicationItsResultAndTheSystemError) {
  AppResult result;
  result.row = 1;
  result.name = L"Beta";
  result.result = kSetupAnswerFileLeft;
  result.lastError = ERROR_ACCESS_DENIED;
  EXPECT_EQ(L"Uninstall Beta fail! Error code = (3, 5)", UninstallFailureText(result));

  // A name of any length fits the box's 1050 characters, cut.
  result.name = std::wstring(2000, L'x');
  const std::wstring text = UninstallFailureText(result);
  EXPECT_EQ(1049u, text.size());
  EXPECT_EQ(L"Uninstall xxx", text.substr(0, 13));
}

}  // namespace
