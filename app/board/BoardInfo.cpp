#include "board/BoardInfo.h"

#include "system/DMI.h"

namespace {

constexpr uint8_t kBaseBoardInformation = 2;
constexpr uint8_t kProductStringField = 5;

// The program has no physical-memory access of its own: without the firmware-table service the scan
// finds nothing.
const void* MapNothing(uint32_t, uint32_t) { return nullptr; }
void UnmapNothing(const void*) {}

}  // namespace

std::string ReadBaseBoardProduct(gs::DmiReader& reader) {
  if (!reader.Open()) return {};
  for (; !reader.IsDone(); reader.Next()) {
    if (reader.GetType() != kBaseBoardInformation) continue;
    // Only the first Base Board structure counts; one too short to hold the field names no product.
    if (reader.GetFormattedLength() <= kProductStringField) return {};
    return reader.GetString(reader.GetStructure()[kProductStringField]);
  }
  return {};
}

std::string ReadBaseBoardProduct() {
  gs::DmiReader reader(&MapNothing, &UnmapNothing);
  return ReadBaseBoardProduct(reader);
}
