/*
 * Checks that rook::GetExport turns an export's name into a callable pointer of the requested
 * type, and gives null for a name the library lacks and for a null module.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "system/ModuleExport.h"

namespace {

TEST(ModuleExport, FindsWhatTheLibraryExportsAndNothingElse) {
  using GetCurrentProcessIdFn = DWORD(WINAPI*)();
  const HMODULE kernel = ::GetModuleHandleA("kernel32");
  ASSERT_NE(kernel, nullptr);
  const auto getId = rook::GetExport<GetCurrentProcessIdFn>(kernel, "GetCurrentProcessId");
  ASSERT_NE(getId, nullptr);
  EXPECT_EQ(::GetCurrentProcessId(), getId());

  EXPECT_EQ(nullptr, rook::GetExport<GetCurrentProcessIdFn>(kernel, "NoSuchExportAnywhere"));
  EXPECT_EQ(nullptr, rook::GetExport<GetCurrentProcessIdFn>(nullptr, "GetCurrentProcessId"));
}

}  // namespace
