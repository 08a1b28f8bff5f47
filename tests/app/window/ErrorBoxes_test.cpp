/*
 * Compares the exact wording of the start failure and data folder messages, with the error number
 * and the path filled in.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "window/ErrorBoxes.h"

namespace {

TEST(ErrorBoxes, StartFailureNamesTheSystemError) {
  EXPECT_EQ("CreateProcess failed (2).\n", StartFailureText(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ("CreateProcess failed (193).\n", StartFailureText(ERROR_BAD_EXE_FORMAT));
  // The number is printed as signed, so all 32 bits set give -1.
  EXPECT_EQ("CreateProcess failed (-1).\n", StartFailureText(0xFFFFFFFFu));
}

TEST(ErrorBoxes, NoDataFolderNamesTheFolder) {
  EXPECT_EQ(
      "Setup cannot make or open its data folder C:\\ProgramData\\VINTRAL\\Orvo Suite III\\. Nothing was changed.",
      NoDataFolderText("C:\\ProgramData\\VINTRAL\\Orvo Suite III\\"));
}

}  // namespace
