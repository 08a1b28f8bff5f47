/*
 * Checks the owning handle types when a system call fills them in: Receive closes the handle held
 * so far and lends out the emptied slot, and what the call stores there is then owned and closed
 * at the end of the scope.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "system/UniqueHandle.h"

namespace {

bool IsOpenHandle(HANDLE h) {
  DWORD flags = 0;
  return ::GetHandleInformation(h, &flags) != FALSE;
}

TEST(UniqueHandle, ReceiveClosesTheOldHandleAndOwnsTheNewOne) {
  const HANDLE first = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(first, nullptr);
  HANDLE second = nullptr;
  {
    rook::ScopedHandle event(first);
    // What a creating call does with the slot it is lent.
    HANDLE* slot = event.Receive();
    // Asked before the next event is created, since Windows may give a new handle the value of a
    // closed one.
    EXPECT_FALSE(IsOpenHandle(first));
    EXPECT_EQ(nullptr, *slot);
    EXPECT_FALSE(event);
    *slot = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    second = event.Get();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsOpenHandle(second));
  }
  EXPECT_FALSE(IsOpenHandle(second));
}

TEST(UniqueHandle, ReceiveFillsARegistryKey) {
  rook::ScopedRegKey key;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, key.Receive()));
  EXPECT_TRUE(key);
  DWORD subKeys = 0;
  EXPECT_EQ(ERROR_SUCCESS, ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr));
  EXPECT_GT(subKeys, 0u);
}

}  // namespace
