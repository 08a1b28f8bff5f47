/*
 * Checks how the base board product name is read from SMBIOS data: hand-built tables with known
 * answers, the machine's own table, and generated broken ones. The built and the broken tables
 * reach ReadBaseBoardProduct through a reader made by ReaderOver; the call without a reader covers
 * the real table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardInfo.h"
#include "support/SmbiosTables.h"
#include "system/DMI.h"

using namespace orvotest;

namespace {

// --- product name --------------------------------------------------------------------------------------

struct ProductCase {
  const char* name;
  Bytes table;
  std::string expected;
};

// The first argument of BaseBoard is a string number counted from 1, so 2 over "Maker", "Board-X"
// gives "Board-X". The search stops at the first base board even when its number is 0: "Later" is
// not used.
TEST(BoardInfo, ProductComesFromTheFirstBaseBoardStructure) {
  const ProductCase cases[] = {
      {"second string", Concat({Structure(0, 0x18, {"Vendor", "1.0"}), BaseBoard(2, {"Maker", "Board-X"}), kEnd}),
       "Board-X"},
      {"first of two base boards", Concat({BaseBoard(1, {"First"}), BaseBoard(1, {"Second"}), kEnd}), "First"},
      {"product number 0", Concat({BaseBoard(0, {"Maker"}), BaseBoard(1, {"Later"}), kEnd}), ""},
      {"number past the set", Concat({BaseBoard(3, {"Maker", "Board"}), kEnd}), ""},
      {"no base board", Concat({Structure(1, 8, {"Sys"}), kEnd}), ""},
      {"base board after the end marker", Concat({kEnd, BaseBoard(1, {"Hidden"})}), ""},
      {"base board too short to hold the field", Concat({Structure(2, 5, {"Maker"}), kEnd}), ""},
      {"empty string set", Concat({BaseBoard(1, {}), kEnd}), ""},
      {"no end marker", Concat({Structure(4, 6, {"Cpu"}), BaseBoard(1, {"ZR71K-Pro"})}), "ZR71K-Pro"},
  };
  for (const auto& c : cases) {
    gs::DmiReader reader = ReaderOver(c.table);
    EXPECT_EQ(c.expected, ReadBaseBoardProduct(reader)) << c.name;
  }
}

TEST(BoardInfo, ReadsTheSystemTableWithoutMessages) {
  // Static, so the lambda can count without capturing anything.
  static int messages = 0;
  gs::DmiMessageFn previous = gs::SetDmiMessageHandler([](const char*, const char*) { ++messages; });
  // Under Wine the table's strings are empty: only the quiet walk is checked here.
  (void)ReadBaseBoardProduct();
  EXPECT_EQ(0, messages);
  gs::SetDmiMessageHandler(previous);
}

// The guard page behind each table turns any read past its end into a crash of this test.
TEST(BoardInfo, BrokenTablesNeverReadOutsideTheTable) {
  int done = 0;
  for (const Bytes& table : FuzzTables()) {
    gs::DmiReader reader = ReaderOver(table);
    (void)ReadBaseBoardProduct(reader);
    ++done;
  }
  // The count proves that the loop ran; an empty set would otherwise pass.
  EXPECT_EQ(3000, done);
}

}  // namespace
