#pragma once
// PNG files made by the tests themselves: 8-bit RGBA, the image data in stored (uncompressed) deflate
// blocks, so no compressor is needed.

#include <cstdint>
#include <string>
#include <vector>

namespace orvotest {

struct Rgba {
  uint8_t red, green, blue, alpha;
};

// The bytes of a width x height PNG; pixels row by row from the top.
std::string EncodePng(int width, int height, const std::vector<Rgba>& pixels);

}  // namespace orvotest
