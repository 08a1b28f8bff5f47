#pragma once
// SMBIOS tables for tests of the table reader and of what is read from it: structures built byte by byte,
// handed to a reader from behind a guard page, and a deterministic set of broken tables.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/DMI.h"

namespace orvotest {

using Bytes = std::vector<uint8_t>;

// Bytes placed at the very end of committed memory followed by a PAGE_NOACCESS page: any read past the
// last byte faults at once instead of passing unnoticed.
class GuardedBuffer {
public:
  explicit GuardedBuffer(const Bytes& bytes) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t dataPages = (bytes.size() + page - 1) / page + 1;
    m_size = (dataPages + 1) * page;
    m_base = static_cast<uint8_t*>(::VirtualAlloc(nullptr, m_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    ::VirtualProtect(m_base + dataPages * page, page, PAGE_NOACCESS, &old);
    m_data = m_base + dataPages * page - bytes.size();
    if (!bytes.empty()) std::memcpy(m_data, bytes.data(), bytes.size());
  }
  ~GuardedBuffer() { ::VirtualFree(m_base, 0, MEM_RELEASE); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  const uint8_t* Data() const { return m_data; }

private:
  uint8_t* m_base = nullptr;
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// A provider that hands out a fixed table.
class BytesProvider : public gs::DmiHelp {
public:
  explicit BytesProvider(const Bytes& table) : DmiHelp(nullptr, nullptr), m_buffer(table), m_length(table.size()) {}
  const uint8_t* GetTable(uint32_t& length) override {
    length = static_cast<uint32_t>(m_length);
    return m_buffer.Data();
  }

private:
  GuardedBuffer m_buffer;
  size_t m_length;
};

// A reader over a copy of table that sits right before a guard page.
gs::DmiReader ReaderOver(const Bytes& table);

// One structure: type, formatted area (header included) of the given length, then the string set.
Bytes Structure(uint8_t type, uint8_t formattedLength, std::initializer_list<std::string> strings,
                std::initializer_list<std::pair<int, uint8_t>> fields = {});
// A base board structure whose product field names string number product.
Bytes BaseBoard(uint8_t product, std::initializer_list<std::string> strings);
Bytes Concat(std::initializer_list<Bytes> parts);

// The end-of-table structure.
extern const Bytes kEnd;

// Deterministic pseudo-random tables: truncated and mutated real tables and plain noise.
std::vector<Bytes> FuzzTables();

}  // namespace orvotest
