/*
 * Checks the walk over an SMBIOS table and the two ways of obtaining that table, from the
 * firmware-table service and by scanning BIOS memory. Apart from the first test, the input is made
 * up in memory and handed to a DmiReader, which is used in a fixed order: Open once, then, while
 * IsDone is false, read the current structure and call Next. The fakes for service and memory are
 * plain functions, so they take their data from globals that each case sets first. A test that
 * replaces the message handler puts the previous one back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/SmbiosTables.h"
#include "system/Assert.h"
#include "system/DMI.h"

namespace {

using namespace orvotest;

// A failed check throws instead of ending the program behind a message box.
[[noreturn]] void ThrowAssert(const char* message) { throw std::logic_error(message); }
// Runs during static initialisation, so the handler is in place before the first test; the
// EXPECT_THROW checks below depend on it.
const rook::AssertHandler g_defaultAssert = rook::SetAssertHandler(&ThrowAssert);

// --- walk ------------------------------------------------------------------------------------------------

TEST(DmiReader, ReadsTheSystemTableWithoutMessages) {
  // Static, because a lambda converted to a plain function pointer cannot capture a local.
  static int messages = 0;
  gs::DmiMessageFn previous = gs::SetDmiMessageHandler([](const char*, const char*) { ++messages; });
  // Under Wine the service exists and returns a small table whose strings are empty.
  EXPECT_TRUE(gs::DmiHelpByAPI::IsAvailable());
  gs::DmiReader reader(nullptr, nullptr);
  ASSERT_TRUE(reader.Open());
  int steps = 0;
  for (; !reader.IsDone() && steps < 10000; reader.Next()) ++steps;
  EXPECT_LT(steps, 10000);
  EXPECT_EQ(0, messages);
  gs::SetDmiMessageHandler(previous);
}

TEST(DmiReader, WalkVisitsEachStructureAndHandsOutItsStrings) {
  const Bytes first = Structure(1, 6, {});
  const Bytes second = Structure(5, 7, {"Alpha", "Beta", "Gamma"});
  const Bytes table = Concat({first, second, Structure(9, 4, {"Z"}), kEnd, Structure(3, 4, {})});
  gs::DmiReader reader = ReaderOver(table);
  ASSERT_TRUE(reader.Open());
  ASSERT_FALSE(reader.IsDone());
  EXPECT_EQ(1, reader.GetType());
  EXPECT_EQ("", reader.GetString(1));
  const uint8_t* start = reader.GetStructure();

  // An empty string set is two zero bytes: the next structure starts after the second.
  reader.Next();
  ASSERT_FALSE(reader.IsDone());
  EXPECT_EQ(start + first.size(), reader.GetStructure());
  EXPECT_EQ(5, reader.GetType());
  EXPECT_EQ(7, reader.GetFormattedLength());
  // String numbers start at 1; zero, negative numbers and 4 in a set of three give an empty
  // string.
  EXPECT_EQ("", reader.GetString(0));
  EXPECT_EQ("", reader.GetString(-3));
  EXPECT_EQ("Alpha", reader.GetString(1));
  EXPECT_EQ("Gamma", reader.GetString(3));
  EXPECT_EQ("", reader.GetString(4));

  reader.Next();
  EXPECT_EQ(9, reader.GetType());
  EXPECT_EQ("Z", reader.GetString(1));
  reader.Next();
  EXPECT_TRUE(reader.IsDone());  // type 127, with more bytes after it
}

TEST(DmiReader, EndsWithoutEndMarkerAtTheTableLength) {
  const Bytes table = Concat({Structure(1, 4, {"a"}), Structure(2, 8, {"b", "c"})});
  gs::DmiReader reader = ReaderOver(table);
  ASSERT_TRUE(reader.Open());
  int visited = 0;
  for (; !reader.IsDone(); reader.Next()) ++visited;
  EXPECT_EQ(2, visited);
  reader.Next();  // stays done
  EXPECT_TRUE(reader.IsDone());
}

// Tables that lie about their own extent end the walk at the last structure that fits.
TEST(DmiReader, MalformedStructuresEndTheWalkInsideTheTable) {
  const Bytes good = Structure(1, 4, {"ok"});
  Bytes pastEnd = Structure(2, 8, {"x"});
  // Byte 1 is the formatted length: 40 reaches beyond the 11 bytes this structure has.
  pastEnd[1] = 40;
  Bytes shortHeader = Structure(2, 8, {"x"});
  // The four header bytes belong to the formatted part, so 3 cannot be a real length.
  shortHeader[1] = 3;
  Bytes zeroLength = Structure(2, 8, {"x"});
  zeroLength[1] = 0;
  // Six formatted bytes that fit, then text up to the very last byte: the structure is visited,
  // but no next one can be found.
  const Bytes unterminatedSet = {2, 6, 0, 0, 0, 1, 'A', 'B', 'C'};
  const Bytes oneStringNoSetEnd = {2, 6, 0, 0, 0, 1, 'A', 'B', 0};
  const Bytes threeBytes = {2, 8, 0};

  struct Case {
    const char* name;
    Bytes tail;
    int visited;  // structures with a readable header, the good one included
  } cases[] = {
      {"formatted length past the end", pastEnd, 1},
      {"formatted length under 4", shortHeader, 1},
      {"formatted length 0", zeroLength, 1},
      {"string set without any zero", unterminatedSet, 2},
      {"string set without its final zero", oneStringNoSetEnd, 2},
      {"header cut off", threeBytes, 1},
  };
  for (const auto& c : cases) {
    gs::DmiReader reader = ReaderOver(Concat({good, c.tail}));
    ASSERT_TRUE(reader.Open()) << c.name;
    int visited = 0;
    for (; !reader.IsDone() && visited < 10; reader.Next()) {
      ++visited;
      // Strings are asked for on broken sets as well, since looking for a string's end could also
      // leave the table.
      for (int n = 0; n < 4; ++n) reader.GetString(n);
    }
    EXPECT_EQ(c.visited, visited) << c.name;
  }

  // A string that runs into the table's end is no string.
  gs::DmiReader reader = ReaderOver(unterminatedSet);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ("", reader.GetString(1));
  gs::DmiReader terminated = ReaderOver(oneStringNoSetEnd);
  ASSERT_TRUE(terminated.Open());
  EXPECT_EQ("AB", terminated.GetString(1));
  EXPECT_EQ("", terminated.GetString(2));
}

TEST(DmiReader, MisuseIsReportedAsProgrammingError) {
  gs::DmiReader closed = ReaderOver(Concat({Structure(1, 4, {}), kEnd}));
  EXPECT_THROW(closed.IsDone(), std::logic_error);
  EXPECT_THROW(closed.Next(), std::logic_error);
  ASSERT_TRUE(closed.Open());
  EXPECT_THROW((void)closed.Open(), std::logic_error);
  closed.Next();
  ASSERT_TRUE(closed.IsDone());
  // Next is tolerated past the end, but there is no current structure to ask about.
  EXPECT_THROW(closed.GetType(), std::logic_error);
  EXPECT_THROW(closed.GetStructure(), std::logic_error);
  EXPECT_THROW(closed.GetString(1), std::logic_error);
}

// Deterministic pseudo-random tables: truncated and mutated real tables and plain noise. The guard
// page behind each table turns any read past its end into a crash of this test.
TEST(DmiReader, RandomTablesNeverReadOutsideTheTable) {
  const std::vector<Bytes> tables = orvotest::FuzzTables();
  ASSERT_EQ(3000u, tables.size());
  int done = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    const Bytes& table = tables[i];
    gs::DmiReader reader = ReaderOver(table);
    ASSERT_TRUE(reader.Open());
    size_t steps = 0;
    for (; !reader.IsDone(); reader.Next()) {
      // A step that advances uses up at least one byte, so more steps than bytes means the walk is
      // stuck.
      ASSERT_LE(++steps, table.size()) << "walk does not advance, table " << i;
      const uint8_t* s = reader.GetStructure();
      for (int n = 0; n < 6; ++n) reader.GetString(n);
      // Byte 5 exists only when the formatted part has six bytes or more; its value, anything from
      // 0 to 255, is then tried as a string number.
      if (reader.GetFormattedLength() > 5) reader.GetString(s[5]);
    }
    ++done;
  }
  EXPECT_EQ(3000, done);
}

// --- firmware-table service ------------------------------------------------------------------------------

Bytes g_serviceTable;
UINT g_serviceExtra = 0;  // added to the size of the second answer (a table that grew meanwhile)
DWORD g_serviceProvider = 0;

// Answers in the two-call manner of GetSystemFirmwareTable: a null buffer asks for the size, a
// buffer that is too small gets the needed size and no data, and a large enough one is filled. The
// extra is added only to that last answer, which makes it exceed the table size reported before.
UINT WINAPI FakeService(DWORD provider, DWORD id, void* buffer, DWORD size) {
  g_serviceProvider = provider;
  if (id != 0) return 0;
  if (!buffer) return static_cast<UINT>(g_serviceTable.size());
  if (g_serviceTable.size() > size) return static_cast<UINT>(g_serviceTable.size());
  if (!g_serviceTable.empty()) std::memcpy(buffer, g_serviceTable.data(), g_serviceTable.size());
  return static_cast<UINT>(g_serviceTable.size()) + g_serviceExtra;
}

// Builds a service answer: an 8-byte header with the stated length at offset 4, then the
// structures. The stated length is given separately so that a case can make it disagree with the
// bytes that follow.
Bytes RsmbResult(const Bytes& structures, uint32_t statedLength) {
  Bytes out(8 + structures.size(), 0);
  out.at(1) = 2;  // SMBIOS 2.4
  out.at(2) = 4;
  std::memcpy(&out.at(4), &statedLength, 4);
  for (size_t i = 0; i < structures.size(); ++i) out[8 + i] = structures[i];
  return out;
}

TEST(DmiHelpByAPI, TableLengthIsWhatWasFetchedAndStated) {
  const Bytes two = Concat({BaseBoard(1, {"One"}), BaseBoard(1, {"Two"})});
  const uint32_t firstSize = static_cast<uint32_t>(BaseBoard(1, {"One"}).size());
  // The walk covers the smaller of the two lengths: 0x10000 stated over two boards still gives
  // two, and a statement of firstSize gives one. A bare header is a valid empty table, while 5
  // bytes, no bytes, or an answer 64 larger than the size first reported make Open fail.
  struct Case {
    const char* name;
    Bytes result;
    UINT extra;
    bool opens;
    int visited;
  } cases[] = {
      {"stated equals fetched", RsmbResult(two, static_cast<uint32_t>(two.size())), 0, true, 2},
      {"stated larger than fetched", RsmbResult(two, 0x10000), 0, true, 2},
      {"stated covers only the first", RsmbResult(two, firstSize), 0, true, 1},
      {"header only", RsmbResult({}, 0), 0, true, 0},
      {"shorter than the header", Bytes{0, 2, 4, 0, 0}, 0, false, 0},
      {"nothing", Bytes{}, 0, false, 0},
      {"table grew between the calls", RsmbResult(two, static_cast<uint32_t>(two.size())), 64, false, 0},
  };
  for (const auto& c : cases) {
    g_serviceTable = c.result;
    g_serviceExtra = c.extra;
    gs::DmiReader reader(std::make_unique<gs::DmiHelpByAPI>(nullptr, nullptr, &FakeService));
    ASSERT_EQ(c.opens, reader.Open()) << c.name;
    // An unopened reader must not be walked: IsDone would throw.
    if (!c.opens) continue;
    EXPECT_EQ(0x52534D42u, g_serviceProvider);
    int visited = 0;
    for (; !reader.IsDone(); reader.Next()) ++visited;
    EXPECT_EQ(c.visited, visited) << c.name;
  }
  g_serviceExtra = 0;
}

// --- legacy BIOS scan ------------------------------------------------------------------------------------

// Fake physical memory: the BIOS area 0xF0000-0xFFFFF and one table region.
struct FakeMemory {
  Bytes bios = Bytes(0x10000, 0);
  // The table's address rounded down to 64 KB; the region starts here.
  uint32_t tableBase = 0;
  uint32_t tableAddress = 0;
  Bytes table;
  // Makes FakeMap refuse table mappings that begin anywhere but at tableAddress.
  bool refuseOffsetMapping = false;
  int maps = 0;
  int unmaps = 0;
  // Holds the buffers until the case ends; FakeUnmap only counts.
  std::vector<std::unique_ptr<GuardedBuffer>> mappings;
};
FakeMemory* g_memory = nullptr;
std::vector<std::string> g_messages;

const void* FakeMap(uint32_t address, uint32_t length) {
  FakeMemory& m = *g_memory;
  const Bytes* source = nullptr;
  uint32_t base = 0;
  if (address >= 0xF0000 && address + length <= 0x100000) {
    source = &m.bios;
    base = 0xF0000;
  } else if (address >= m.tableBase && address + length <= m.tableBase + m.table.size()) {
    if (m.refuseOffsetMapping && address != m.tableAddress) return nullptr;
    source = &m.table;
    base = m.tableBase;
  } else {
    return nullptr;
  }
  ++m.maps;
  // Exactly the bytes asked for, guarded behind.
  Bytes slice(source->begin() + (address - base), source->begin() + (address - base) + length);
  m.mappings.push_back(std::make_unique<GuardedBuffer>(slice));
  return m.mappings.back()->Data();
}

void FakeUnmap(const void*) { ++g_memory->unmaps; }

// The first base board's product string, read through the walk: what a mapped table must give whole.
std::string BaseBoardProduct(gs::DmiReader& reader) {
  if (!reader.Open()) return {};
  for (; !reader.IsDone(); reader.Next()) {
    // Type 2 is a base board, and byte 5 holds the number of its product string, hence the length
    // check first.
    if (reader.GetType() == 2 && reader.GetFormattedLength() > 5) return reader.GetString(reader.GetStructure()[5]);
  }
  return {};
}

void RecordMessage(const char* text, const char* title) { g_messages.push_back(std::string(title) + ": " + text); }

// Writes the parts of an entry point the cases need: the anchor, the table length at 0x16 and the
// table address at 0x18. The last field ends at 0x1C, so at offset 0xFFF0 the entry would reach
// 0x1000C, past the 0x10000 bytes of the area, and only the anchor is written.
void PutEntryPoint(FakeMemory& m, uint32_t offset, uint32_t tableAddress, uint16_t tableLength) {
  std::memcpy(&m.bios[offset], "_SM_", 4);
  // Near the end of the area only the anchor fits.
  if (offset + 0x1C > m.bios.size()) return;
  std::memcpy(&m.bios[offset + 0x16], &tableLength, 2);
  std::memcpy(&m.bios[offset + 0x18], &tableAddress, 4);
}

TEST(DmiHelpByScanMem, FindsTheEntryPointAndMapsTheTable) {
  const Bytes structures = Concat({BaseBoard(2, {"Maker", "Scanned"}), kEnd});
  struct Case {
    const char* name;
    uint32_t entryOffset;
    uint32_t tableAddress;
    uint32_t tableLengthDelta;  // entry point states more bytes than the table region has
    bool refuseOffsetMapping;
    const char* message;  // null: the table is read
  } cases[] = {
      {"aligned table", 0x5A0, 0x7FF00000, 0, false, nullptr},
      {"table inside a 64 KB block", 0x10, 0x7FF01230, 0, false, nullptr},
      {"offset mapping refused, direct mapping used", 0xFFD0, 0x7FF01230, 0, true, nullptr},
      {"no anchor", 0, 0, 0, false, "DmiHelp: Can not find SMBIOS Header"},
      {"anchor whose fields run past the area", 0xFFF0, 0x7FF00000, 0, false, "DmiHelp: Can not find SMBIOS Header"},
      {"table longer than the memory", 0x100, 0x7FF00000, 16, false, "DmiHelp: Can not map DMI header"},
  };
  gs::DmiMessageFn previous = gs::SetDmiMessageHandler(&RecordMessage);
  for (const auto& c : cases) {
    FakeMemory memory;
    g_memory = &memory;
    g_messages.clear();
    memory.refuseOffsetMapping = c.refuseOffsetMapping;
    memory.tableAddress = c.tableAddress;
    memory.tableBase = c.tableAddress & ~0xFFFFu;
    // Filler before the table: for 0x7FF01230 the base is 0x7FF00000, so 0x1230 bytes of 0xEE come
    // first. A reader that forgot the offset would walk these and miss the product string.
    memory.table.assign(c.tableAddress - memory.tableBase, 0xEE);
    memory.table.insert(memory.table.end(), structures.begin(), structures.end());
    if (c.entryOffset || c.tableAddress)
      PutEntryPoint(memory, c.entryOffset, c.tableAddress,
                    static_cast<uint16_t>(structures.size() + c.tableLengthDelta));
    {
      // The reader lives in a block of its own so that whatever it unmaps when destroyed is
      // counted before the comparison below.
      gs::DmiReader reader(std::make_unique<gs::DmiHelpByScanMem>(&FakeMap, &FakeUnmap));
      const std::string product = BaseBoardProduct(reader);
      if (c.message) {
        EXPECT_EQ("", product) << c.name;
        ASSERT_EQ(1u, g_messages.size()) << c.name;
        EXPECT_EQ(c.message, g_messages[0]) << c.name;
      } else {
        EXPECT_EQ("Scanned", product) << c.name;
        EXPECT_TRUE(g_messages.empty()) << c.name;
      }
    }
    EXPECT_EQ(memory.maps, memory.unmaps) << c.name;
  }
  gs::SetDmiMessageHandler(previous);
  g_memory = nullptr;
}

TEST(DmiHelpByScanMem, WithoutMappingTheScanReportsNoHeader) {
  gs::DmiMessageFn previous = gs::SetDmiMessageHandler(&RecordMessage);
  g_messages.clear();
  gs::DmiReader reader(std::make_unique<gs::DmiHelpByScanMem>([](uint32_t, uint32_t) -> const void* { return nullptr; },
                                                              [](const void*) {}));
  // The BIOS area cannot be mapped at all, and that gives the same single message as an area
  // without an anchor.
  EXPECT_FALSE(reader.Open());
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ("DmiHelp: Can not find SMBIOS Header", g_messages[0]);
  gs::SetDmiMessageHandler(previous);
}

}  // namespace
