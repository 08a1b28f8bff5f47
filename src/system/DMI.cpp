/*
 * Obtains the SMBIOS table and steps through its structures, each a formatted area followed by a
 * set of strings. DmiReader forwards to one provider, which either copies the table from the
 * firmware service or maps it from physical memory. Open() calls the provider's GetTable() and
 * places the cursor on the first structure; Next() moves it until IsDone(). The getters read
 * straight at the cursor, so they need a successful Open() and an IsDone() that is still false.
 * Pointers from GetStructure() last only until the provider's ReleaseTable().
 */
#include "system/DMI.h"

#include <windows.h>

#include <cstring>

#include "system/Assert.h"
#include "system/ModuleExport.h"

namespace gs {
namespace {

constexpr uint8_t kEndOfTable = 127;
constexpr uint32_t kHeaderSize = 4;  // type, formatted length, handle
constexpr DWORD kRsmb = 0x52534D42;  // 'RSMB'
constexpr uint32_t kRsmbHeaderSize = 8;

constexpr uint32_t kBiosAreaStart = 0xF0000;
constexpr uint32_t kBiosAreaLength = 0xFFFE;
constexpr uint32_t kScanLimit = 0xFFFF;
// The four characters as a little-endian 32-bit read yields them, hence the reversed look of the
// number.
constexpr uint32_t kAnchor = 0x5F4D535F;  // "_SM_"
constexpr uint32_t kEntryTableLength = 0x16;
constexpr uint32_t kEntryTableAddress = 0x18;

using GetSystemFirmwareTableFn = DmiHelpByAPI::FirmwareTableFn;

GetSystemFirmwareTableFn LookUpFirmwareTableService() {
  HMODULE kernel = ::GetModuleHandleA("Kernel32.dll");
  if (!kernel) return nullptr;
  return rook::GetExport<GetSystemFirmwareTableFn>(kernel, "GetSystemFirmwareTable");
}

// Decided once, before any reader exists.
const GetSystemFirmwareTableFn g_getSystemFirmwareTable = LookUpFirmwareTableService();

void ShowMessageBox(const char* text, const char* title) { ::MessageBoxA(nullptr, text, title, MB_OK); }

DmiMessageFn g_message = &ShowMessageBox;

// Copied bytewise because table fields may sit at addresses not aligned for their type.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

}  // namespace

DmiMessageFn SetDmiMessageHandler(DmiMessageFn handler) {
  DmiMessageFn previous = g_message;
  g_message = handler ? handler : &ShowMessageBox;
  return previous;
}

// --- walk ----------------------------------------------------------------------------------------------

bool DmiHelp::Open() {
  ORVO_ASSERT(!IsOpen());
  uint32_t length = 0;
  const uint8_t* table = GetTable(length);
  if (!table) {
    // GetTable() can fail halfway, for instance with the BIOS area already mapped; this gives back
    // what it had obtained.
    ReleaseTable();
    return false;
  }
  m_tableStart = table;
  m_current = table;
  m_tableLength = length;
  SettleOnStructure();
  return true;
}

bool DmiHelp::IsDone() const {
  ORVO_ASSERT(IsOpen());
  // The bounds test must come first: with an empty table, or after a broken structure, m_current
  // equals End() and may not be read.
  return m_current >= End() || *m_current == kEndOfTable;
}

void DmiHelp::Next() {
  ORVO_ASSERT(IsOpen());
  if (IsDone()) return;
  // The string set ends with two zero bytes in a row (an empty set is just those two).
  const uint8_t* p = m_current + m_current[1];
  const uint8_t* end = End();
  while (end - p >= 2 && !(p[0] == 0 && p[1] == 0)) ++p;
  if (end - p < 2) {
    m_current = end;
    return;
  }
  // With a formatted length of 24 and the strings "AB" and "C", the zero pair is at offsets 28 and
  // 29, so the next structure starts at 30.
  m_current = p + 2;
  SettleOnStructure();
}

// Keeps the rule the getters rely on: unless IsDone(), the header and the whole formatted area lie
// inside the table. A length below 4 could not even cover the header, so it ends the walk too. The
// size test precedes the read of m_current[1], which might otherwise lie past the end.
void DmiHelp::SettleOnStructure() {
  const uint8_t* end = End();
  if (m_current >= end || *m_current == kEndOfTable) return;
  const size_t remaining = static_cast<size_t>(end - m_current);
  if (remaining < kHeaderSize || m_current[1] < kHeaderSize || m_current[1] > remaining) m_current = end;
}

uint8_t DmiHelp::GetType() const {
  ORVO_ASSERT(!IsDone());
  return m_current[0];
}

const uint8_t* DmiHelp::GetStructure() const {
  ORVO_ASSERT(!IsDone());
  return m_current;
}

uint8_t DmiHelp::GetFormattedLength() const {
  ORVO_ASSERT(!IsDone());
  return m_current[1];
}

std::string DmiHelp::GetString(int n) const {
  ORVO_ASSERT(!IsDone());
  if (n <= 0) return {};
  const uint8_t* end = End();
  const uint8_t* p = m_current + m_current[1];
  for (;;) {
    // A zero byte where a string would start ends the set.
    if (p >= end || *p == 0) return {};
    const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (!nul) return {};
    // For n = 2 the first string only lowers n to 1 and p moves past its zero; the second brings n
    // to 0 and is returned.
    if (--n == 0) return std::string(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
    p = static_cast<const uint8_t*>(nul) + 1;
  }
}

// --- firmware-table service ----------------------------------------------------------------------------

DmiHelpByAPI::DmiHelpByAPI(DmiMapFn map, DmiUnmapFn unmap) : DmiHelp(map, unmap), m_service(g_getSystemFirmwareTable) {}

DmiHelpByAPI::DmiHelpByAPI(DmiMapFn map, DmiUnmapFn unmap, FirmwareTableFn service)
    : DmiHelp(map, unmap), m_service(service) {}

// The base destructor releases nothing, so each provider does it here; the qualified name spells
// out that no further override is reached during destruction.
DmiHelpByAPI::~DmiHelpByAPI() { DmiHelpByAPI::ReleaseTable(); }

bool DmiHelpByAPI::IsAvailable() { return g_getSystemFirmwareTable != nullptr; }

const uint8_t* DmiHelpByAPI::GetTable(uint32_t& length) {
  if (!m_service) return nullptr;
  // A call without a buffer only asks for the size in bytes; 0 means there is no table to be had.
  const UINT needed = m_service(kRsmb, 0, nullptr, 0);
  if (needed == 0) return nullptr;
  m_buffer.reset(new uint8_t[needed]);
  const UINT fetched = m_service(kRsmb, 0, m_buffer.get(), needed);
  // A table that grew between the two calls is not in the buffer: fetched then exceeds needed.
  if (fetched < kRsmbHeaderSize || fetched > needed) return nullptr;
  // The header states the length of the structure data; never trust it beyond what was fetched.
  const uint32_t stated = ReadU32(m_buffer.get() + 4);
  // With 108 bytes fetched, 100 are structure data: a stated 4000 is cut to 100, a stated 60 is
  // kept.
  length = fetched - kRsmbHeaderSize;
  if (stated < length) length = stated;
  return m_buffer.get() + kRsmbHeaderSize;
}

void DmiHelpByAPI::ReleaseTable() { m_buffer.reset(); }

// --- legacy BIOS scan ----------------------------------------------------------------------------------

DmiHelpByScanMem::~DmiHelpByScanMem() { DmiHelpByScanMem::ReleaseTable(); }

const uint8_t* DmiHelpByScanMem::GetTable(uint32_t& length) {
  m_biosArea = m_map ? m_map(kBiosAreaStart, kBiosAreaLength) : nullptr;
  const uint8_t* entry = nullptr;
  if (m_biosArea) {
    const uint8_t* area = static_cast<const uint8_t*>(m_biosArea);
    // Only entry points whose table fields lie inside the mapped area count.
    for (uint32_t offset = 0; offset < kScanLimit && offset + kEntryTableAddress + 4 <= kBiosAreaLength; offset += 16) {
      // The last offset tried is 0xFFE0, whose address field ends at 0xFFFC; at 0xFFF0 it would
      // run past the mapped 0xFFFE bytes.
      if (ReadU32(area + offset) == kAnchor) {
        entry = area + offset;
        break;
      }
    }
  }
  if (!entry) {
    g_message("Can not find SMBIOS Header", "DmiHelp");
    return nullptr;
  }
  const uint32_t address = ReadU32(entry + kEntryTableAddress);
  const uint32_t tableLength = ReadU16(entry + kEntryTableLength);
  // The mapping is first tried from the 64 KB boundary below the table. For address 0xE1234 and
  // length 0x500 that maps 0x1734 bytes at 0xE0000, with the table 0x1234 bytes in. If refused,
  // the exact address is tried.
  const uint32_t offset = address & 0xFFFF;
  const uint8_t* table = nullptr;
  m_tableMapping = m_map(address - offset, tableLength + offset);
  if (m_tableMapping) {
    table = static_cast<const uint8_t*>(m_tableMapping) + offset;
  } else {
    m_tableMapping = m_map(address, tableLength);
    table = static_cast<const uint8_t*>(m_tableMapping);
  }
  if (!table) {
    g_message("Can not map DMI header", "DmiHelp");
    return nullptr;
  }
  length = tableLength;
  return table;
}

void DmiHelpByScanMem::ReleaseTable() {
  if (m_unmap) {
    if (m_tableMapping) m_unmap(m_tableMapping);
    if (m_biosArea) m_unmap(m_biosArea);
  }
  // Cleared so that a second call unmaps nothing twice: DmiReader's destructor releases the table,
  // then the provider's own destructor does so again.
  m_tableMapping = nullptr;
  m_biosArea = nullptr;
}

// --- reader --------------------------------------------------------------------------------------------

namespace {
// Chosen by whether the service exists, not by whether it delivers: if it returns no table, Open()
// fails and the scan is not tried.
std::unique_ptr<DmiHelp> MakeProvider(DmiMapFn map, DmiUnmapFn unmap) {
  if (DmiHelpByAPI::IsAvailable()) return std::make_unique<DmiHelpByAPI>(map, unmap);
  return std::make_unique<DmiHelpByScanMem>(map, unmap);
}
}  // namespace

DmiReader::DmiReader(DmiMapFn map, DmiUnmapFn unmap) : m_provider(MakeProvider(map, unmap)) {}

DmiReader::DmiReader(std::unique_ptr<DmiHelp> provider) : m_provider(std::move(provider)) {
  ORVO_ASSERT(m_provider != nullptr);
}

DmiReader::~DmiReader() { m_provider->ReleaseTable(); }

}  // namespace gs
