/*
 * Makes bitmaps of one colour and compares painted ones with them or with each other. Channels are
 * handled as int in memory order, so failure messages show them as numbers.
 */
#pragma once
// Pixel access and comparison of framework bitmaps for the graphics and painter tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Bitmap.h"

namespace orvotest {

// Returns one value per byte of the pixel, three for pf24bit and four for pf32bit. x and y must
// lie inside the bitmap.
inline std::vector<int> PixelOf(vcl::TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + static_cast<ptrdiff_t>(x) * bitmap.BytesPerPixel();
  return std::vector<int>(p, p + bitmap.BytesPerPixel());
}

// channels must hold exactly as many values as the format has bytes per pixel, since the write
// position moves on by one byte for each value.
inline std::unique_ptr<vcl::TBitmap> FilledBitmap(int width, int height, vcl::TPixelFormat format,
                                                  const std::vector<int>& channels) {
  auto bitmap = std::make_unique<vcl::TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    // The row start is fetched anew for each line, so padding between rows does no harm.
    uint8_t* p = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c : channels) *p++ = static_cast<uint8_t>(c);
  }
  return bitmap;
}

// Size, format and every pixel the same; the first difference is reported.
inline ::testing::AssertionResult SameImage(vcl::TBitmap& a, vcl::TBitmap& b) {
  // Checked first, because the loops below use the size of a for both bitmaps.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return ::testing::AssertionFailure() << "size or format differ: " << a.Width() << "x" << a.Height() << " vs "
                                         << b.Width() << "x" << b.Height();
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (PixelOf(a, x, y) != PixelOf(b, x, y)) {
        auto out = ::testing::AssertionFailure() << "pixel " << x << ", " << y << ":";
        for (int c : PixelOf(a, x, y)) out << " " << c;
        out << " vs";
        for (int c : PixelOf(b, x, y)) out << " " << c;
        return out;
      }
  return ::testing::AssertionSuccess();
}

// How many pixels differ from the given channels.
inline int CountOtherThan(vcl::TBitmap& bitmap, const std::vector<int>& channels) {
  // Vectors of different length are unequal, so channels given for another format make every pixel
  // count.
  int count = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) count += PixelOf(bitmap, x, y) != channels;
  return count;
}

}  // namespace orvotest
