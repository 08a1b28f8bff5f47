#include "support/GdiObjectCount.h"

#include <windows.h>

#include <cstdint>

namespace orvotest {

namespace {

// One entry of the GDI handle table that the process environment block points to (same layout under
// Windows and Wine; 64-bit processes only, as the tests are).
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

constexpr size_t kHandleTableOffsetInPeb = 0xF8;
constexpr int kHandleTableEntries = 0x10000;

unsigned CountHandleTable() {
  uint8_t* peb = nullptr;
  asm("movq %%gs:0x60, %0" : "=r"(peb));  // the thread block's pointer to the process block
  auto* table = *reinterpret_cast<const GdiHandleEntry**>(peb + kHandleTableOffsetInPeb);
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
