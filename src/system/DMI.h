#pragma once
// SMBIOS (DMI) structure table reader: a provider obtains the table, DmiReader walks it structure by
// structure. The walk never reads outside the bytes the provider handed out: a structure that does not
// fit, or whose string set is not terminated inside the table, ends the walk.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace gs {

// Caller-supplied physical-memory access for the legacy BIOS scan: map returns a pointer to length
// readable bytes at the physical address, or null; unmap releases what map returned.
using DmiMapFn = const void* (*)(uint32_t physicalAddress, uint32_t length);
using DmiUnmapFn = void (*)(const void* mapped);

// Where the providers' failure messages go (default: a message box with that title, no owner).
using DmiMessageFn = void (*)(const char* text, const char* title);
// Returns the previous handler; null restores the default.
DmiMessageFn SetDmiMessageHandler(DmiMessageFn handler);

class DmiHelp {
public:
  DmiHelp(DmiMapFn map, DmiUnmapFn unmap) : m_map(map), m_unmap(unmap) {}
  virtual ~DmiHelp() = default;
  DmiHelp(const DmiHelp&) = delete;
  DmiHelp& operator=(const DmiHelp&) = delete;

  // The first structure and the number of bytes of structure data from it, or null without a table.
  virtual const uint8_t* GetTable(uint32_t& length) = 0;
  // Frees what GetTable obtained.
  virtual void ReleaseTable() {}

  bool Open();
  bool IsOpen() const { return m_tableStart != nullptr; }
  bool IsDone() const;
  void Next();
  uint8_t GetType() const;
  // The current structure's first byte; GetFormattedLength() bytes from it are inside the table.
  const uint8_t* GetStructure() const;
  uint8_t GetFormattedLength() const;
  // String number n (1 = first) of the current structure's string set; empty for 0, for a number past
  // the set, or for a string that is not terminated inside the table.
  std::string GetString(int n) const;

protected:
  DmiMapFn m_map;
  DmiUnmapFn m_unmap;

private:
  const uint8_t* End() const { return m_tableStart + m_tableLength; }
  // Moves past the end when the structure at m_current cannot be read whole (type 127 stays).
  void SettleOnStructure();

  const uint8_t* m_tableStart = nullptr;
  const uint8_t* m_current = nullptr;
  uint32_t m_tableLength = 0;
};

// The system's firmware-table service ('RSMB').
class DmiHelpByAPI : public DmiHelp {
public:
  // Same signature as GetSystemFirmwareTable.
  using FirmwareTableFn = UINT(WINAPI*)(DWORD provider, DWORD id, void* buffer, DWORD size);

  DmiHelpByAPI(DmiMapFn map, DmiUnmapFn unmap);
  // Asks the given function instead of the system's service.
  DmiHelpByAPI(DmiMapFn map, DmiUnmapFn unmap, FirmwareTableFn service);
  ~DmiHelpByAPI() override;
  const uint8_t* GetTable(uint32_t& length) override;
  void ReleaseTable() override;
  // Whether the system offers the service (looked up once at program start).
  static bool IsAvailable();

private:
  FirmwareTableFn m_service;
  std::unique_ptr<uint8_t[]> m_buffer;
};

// The 32-bit entry point in the legacy BIOS area, through the caller's mapping functions.
class DmiHelpByScanMem : public DmiHelp {
public:
  using DmiHelp::DmiHelp;
  ~DmiHelpByScanMem() override;
  const uint8_t* GetTable(uint32_t& length) override;
  void ReleaseTable() override;

private:
  const void* m_biosArea = nullptr;
  const void* m_tableMapping = nullptr;
};

class DmiReader {
public:
  // Uses the firmware-table service when the system has it, else the scan with these functions.
  DmiReader(DmiMapFn map, DmiUnmapFn unmap);
  // Walks the table of the given provider (never null).
  explicit DmiReader(std::unique_ptr<DmiHelp> provider);
  ~DmiReader();
  DmiReader(const DmiReader&) = delete;
  DmiReader& operator=(const DmiReader&) = delete;

  [[nodiscard]] bool Open() { return m_provider->Open(); }
  bool IsDone() const { return m_provider->IsDone(); }
  void Next() { m_provider->Next(); }
  uint8_t GetType() const { return m_provider->GetType(); }
  const uint8_t* GetStructure() const { return m_provider->GetStructure(); }
  uint8_t GetFormattedLength() const { return m_provider->GetFormattedLength(); }
  std::string GetString(int n) const { return m_provider->GetString(n); }

private:
  std::unique_ptr<DmiHelp> m_provider;
};

}  // namespace gs
