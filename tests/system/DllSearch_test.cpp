#include <gtest/gtest.h>
#include <windows.h>

#include "support/TestUtil.h"
#include "system/DllSearch.h"
#include "system/UniqueHandle.h"

namespace {

// A name without a full path would be searched for: refused before the system is asked.
TEST(DllSearch, LoadsByFullPathOnly) {
  for (const wchar_t* path : {L"", L"AppSupportYes.dll", L".\\AppSupportYes.dll", L"bin\\AppSupportYes.dll"}) {
    ::SetLastError(0);
    EXPECT_EQ(nullptr, rook::LoadLibraryFromPath(path)) << orvotest::Narrow(path);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), ::GetLastError()) << orvotest::Narrow(path);
  }
  rook::ScopedModule library(rook::LoadLibraryFromPath(orvotest::BinDirW() + L"AppSupportYes.dll"));
  EXPECT_TRUE(library);
  EXPECT_NE(nullptr, ::GetProcAddress(library.Get(), "IsSupported"));
  EXPECT_EQ(nullptr, rook::LoadLibraryFromPath(orvotest::BinDirW() + L"NoSuchLibrary.dll"));
}

// Without SetDefaultDllDirectories (a Windows 7 without its update; here a module that lacks the export)
// the search cannot be restricted, and the caller is told so that it ends instead of searching PATH.
TEST(DllSearch, TellsWhenTheSearchCannotBeRestricted) {
  EXPECT_FALSE(rook::RestrictDllSearchOf(::GetModuleHandleW(nullptr)));
  EXPECT_FALSE(rook::RestrictDllSearchOf(nullptr));
  EXPECT_TRUE(rook::RestrictDllSearch());
}

}  // namespace
