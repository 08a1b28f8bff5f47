/*
 * Builds SMBIOS structures as plain bytes, joins them into tables and derives broken tables from a
 * well-formed one. Structure makes the single pieces, Concat puts them in order with kEnd last,
 * and ReaderOver hands a table to the reader under test.
 */
#include "support/SmbiosTables.h"

#include <random>

namespace orvotest {

gs::DmiReader ReaderOver(const Bytes& table) { return gs::DmiReader(std::make_unique<BytesProvider>(table)); }

Bytes Structure(uint8_t type, uint8_t formattedLength, std::initializer_list<std::string> strings,
                std::initializer_list<std::pair<int, uint8_t>> fields) {
  Bytes b(formattedLength, 0);
  // Checked: a formatted length too short for its own header is a fault of the test that asks for it.
  b.at(0) = type;
  b.at(1) = formattedLength;
  // Each offset counts from the start of the structure and must lie below formattedLength, as this
  // index is not checked.
  for (const auto& f : fields) b[static_cast<size_t>(f.first)] = f.second;
  for (const auto& s : strings) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }
  // A string set ends with an empty string. Without strings two zeros are still needed, so kEnd is
  // 4 header bytes plus 2 zeros.
  if (strings.size() == 0) b.push_back(0);
  b.push_back(0);
  return b;
}

Bytes BaseBoard(uint8_t product, std::initializer_list<std::string> strings) {
  // String numbers start at 1: product 2 with "Maker" and "ZR71K" names "ZR71K".
  return Structure(2, 8, strings, {{5, product}});
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kEnd = Structure(127, 4, {});

std::vector<Bytes> FuzzTables() {
  const Bytes real = Concat({Structure(0, 0x18, {"Vendor", "1.0", "01/01/2020"}, {{4, 1}, {5, 2}}),
                             Structure(1, 0x1B, {"Maker", "Product", "1", "SN"}), BaseBoard(2, {"Maker", "ZR71K"}),
                             Structure(4, 0x2A, {"Socket", "Intel"}), Structure(17, 0x22, {}), kEnd});
  // The fixed seed repeats the same tables on each run, so a failing index can be looked at again.
  std::mt19937 prng(20261214u);
  std::vector<Bytes> tables;
  for (int i = 0; i < 3000; ++i) {
    Bytes table;
    switch (i % 3) {
      case 0: {  // truncated
        // The + 1 lets the cut fall anywhere from an empty table to the whole one.
        table.assign(real.begin(), real.begin() + prng() % (real.size() + 1));
        break;
      }
      case 1: {  // mutated
        table = real;
        const int flips = 1 + prng() % 8;
        for (int f = 0; f < flips; ++f) table[prng() % table.size()] = static_cast<uint8_t>(prng());
        // About half of the mutated tables are cut as well.
        if (prng() % 2) table.resize(prng() % (table.size() + 1));
        break;
      }
      default: {  // noise
        table.resize(prng() % 300);
        // Extra zeros, about one byte in four, make string ends frequent in the noise.
        for (auto& b : table) b = static_cast<uint8_t>(prng() % 4 == 0 ? 0 : prng());
        break;
      }
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

}  // namespace orvotest
