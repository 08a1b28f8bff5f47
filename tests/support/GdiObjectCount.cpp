#include "support/GdiObjectCount.h"

#include <windows.h>

#include <cstdint>

namespace orvotest {

namespace {

// One entry of the GDI handle table that the process environment block points to (the same layout under
// Windows and Wine, and in 32-bit and 64-bit processes).
struct GdiHandleEntry {
  uint64_t object;
  uint16_t processId;
  uint16_t count;
  uint16_t unique;
  uint8_t type;
  uint8_t flags;
  uint64_t user;
};
static_assert(sizeof(GdiHandleEntry) == 24, "GDI handle table entry");

constexpr int kHandleTableEntries = 0x10000;

// The table's address, which the 64-bit process block holds: a 32-bit process on a 64-bit system has a
// 64-bit thread and process block beside its own (the 32-bit block leaves the field empty under Wine), and
// its thread block says where.
const GdiHandleEntry* HandleTable() {
  constexpr size_t kPebInTeb64 = 0x60, kHandleTableInPeb64 = 0xF8;
  uint8_t* teb64 = nullptr;
#if defined(_WIN64)
  asm("movq %%gs:0x30, %0" : "=r"(teb64));
#else
  constexpr size_t kWowTebOffsetInTeb32 = 0xFDC;
  uint8_t* teb = nullptr;
  asm("movl %%fs:0x18, %0" : "=r"(teb));
  const auto offset = *reinterpret_cast<const int32_t*>(teb + kWowTebOffsetInTeb32);
  if (offset == 0) return nullptr;
  teb64 = teb + offset;
#endif
  const auto peb64 = static_cast<uintptr_t>(*reinterpret_cast<const uint64_t*>(teb64 + kPebInTeb64));
  return reinterpret_cast<const GdiHandleEntry*>(
      static_cast<uintptr_t>(*reinterpret_cast<const uint64_t*>(peb64 + kHandleTableInPeb64)));
}

unsigned CountHandleTable() {
  const GdiHandleEntry* table = HandleTable();
  if (table == nullptr) return 0;
  // Wine's table is the process's own and leaves the owner 0; Windows shares one table in the session.
  const auto pid = static_cast<uint16_t>(::GetCurrentProcessId());
  unsigned live = 0;
  for (int i = 0; i < kHandleTableEntries; ++i) {
    if (table[i].type != 0 && (table[i].processId == pid || table[i].processId == 0)) ++live;
  }
  return live;
}

}  // namespace

unsigned GdiObjectCount() {
  ::SetLastError(ERROR_SUCCESS);
  const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
  if (count != 0 || ::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return count;
  return CountHandleTable();
}

}  // namespace orvotest
