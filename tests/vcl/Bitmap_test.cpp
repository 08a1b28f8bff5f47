/*
 * Checks vcl::TBitmap and TPicture by changing an image in one way and reading it in another:
 * pixels go in through ScanLine, the canvas or a raw GDI bitmap and are compared as 32-bit
 * numbers. A bitmap needs a size before it has pixels or a handle. Assign lets two bitmaps share
 * one GDI handle until one is written, and asking for a ScanLine already counts as writing. Tests
 * of sharing therefore look into the DIB section directly, so that reading does not separate the
 * bitmaps.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "support/AssertThrower.h"
#include "vcl/Bitmap.h"
#include "vcl/Picture.h"

using namespace vcl;

namespace {

// The offset assumes 4 bytes a pixel, so the bitmap must not be pf24bit. In the number, blue is
// the lowest byte and red the third, the reverse of a COLORREF.
void SetPixel32(TBitmap& bitmap, int x, int y, uint32_t bgra) { std::memcpy(bitmap.ScanLine(y) + x * 4, &bgra, 4); }

// Copies just the bytes a pixel has into a zeroed number, so a 24-bit pixel reads with 0 on top.
// It goes through ScanLine and so ends any sharing of the bitmap.
uint32_t Pixel(TBitmap& bitmap, int x, int y) {
  uint32_t value = 0;
  std::memcpy(&value, bitmap.ScanLine(y) + x * bitmap.BytesPerPixel(), static_cast<size_t>(bitmap.BytesPerPixel()));
  return value;
}

TEST(Bitmap, NewBitmapIsEmptyInDeviceFormat) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(0, bitmap.Width());
  EXPECT_EQ(pfDevice, bitmap.PixelFormat());
  EXPECT_EQ(nullptr, bitmap.Handle());
}

TEST(Bitmap, NewSizeKeepsThePixelsThatFitAndClearsTheRest) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(2, 2);
  EXPECT_EQ(0u, Pixel(bitmap, 1, 1));
  SetPixel32(bitmap, 0, 0, 0x11223344);
  SetPixel32(bitmap, 1, 0, 0x55667788);
  SetPixel32(bitmap, 0, 1, 0x99AABBCC);
  // Going from 2x2 to 3x1 keeps both pixels of row 0, adds a cleared third one and drops row 1.
  bitmap.SetSize(3, 1);
  EXPECT_EQ(0x11223344u, Pixel(bitmap, 0, 0));
  EXPECT_EQ(0x55667788u, Pixel(bitmap, 1, 0));
  EXPECT_EQ(0u, Pixel(bitmap, 2, 0));
  // A negative side counts as no size: the image and its handle are gone.
  bitmap.SetSize(-4, 5);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(nullptr, bitmap.Handle());

  // One side at a time: the first stays while the other is still 0.
  TBitmap sized;
  sized.SetWidth(3);
  EXPECT_EQ(3, sized.Width());
  EXPECT_TRUE(sized.Empty());
  sized.SetHeight(2);
  EXPECT_EQ(3, sized.Width());
  EXPECT_EQ(2, sized.Height());
  EXPECT_NE(nullptr, sized.Handle());
}

TEST(Bitmap, PixelFormatChangesConvertThePixels) {
  struct Case {
    TPixelFormat from, to;
    uint32_t before, after;
  } cases[] = {
      {pf32bit, pf24bit, 0x80102030, 0x102030},  // the alpha byte is dropped
      {pf24bit, pf32bit, 0x102030, 0x00102030},  // and comes back as 0
      {pf32bit, pfDevice, 0x80102030, 0x80102030},
      {pfDevice, pf32bit, 0x7F405060, 0x7F405060},
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.from);
    bitmap.SetSize(3, 2);
    // The last pixel of the last row is used, so a wrong row length or pixel size in the
    // conversion would miss it. On the little-endian machine the copy takes the low bytes of
    // before, three of them for pf24bit.
    std::memcpy(bitmap.ScanLine(1) + 2 * bitmap.BytesPerPixel(), &c.before,
                static_cast<size_t>(bitmap.BytesPerPixel()));
    bitmap.SetPixelFormat(c.to);
    EXPECT_EQ(c.to, bitmap.PixelFormat());
    EXPECT_EQ(c.to == pf24bit ? 3 : 4, bitmap.BytesPerPixel());
    EXPECT_EQ(c.after, Pixel(bitmap, 2, 1)) << c.from << " to " << c.to;
  }
}

TEST(Bitmap, OnChangeFiresOnEveryChangeOfContentOrSize) {
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TObject* sender) {
    EXPECT_EQ(&bitmap, sender);
    ++changes;
  };
  bitmap.SetSize(4, 4);
  EXPECT_EQ(1, changes);
  bitmap.SetSize(4, 4);
  // pfDevice is the format a new bitmap already has, so this call, like the repeated size, must
  // stay silent.
  bitmap.SetPixelFormat(pfDevice);
  EXPECT_EQ(1, changes);  // nothing changed
  bitmap.SetPixelFormat(pf32bit);
  EXPECT_EQ(2, changes);
  bitmap.Canvas()->FillRect(TRect{0, 0, 2, 2});
  EXPECT_EQ(3, changes);
  TBitmap other;
  other.SetSize(1, 1);
  // Size and format both change here, from 4x4 in pf32bit to 1x1 in pfDevice, yet it is reported
  // once.
  bitmap.Assign(&other);
  EXPECT_EQ(4, changes);
  bitmap.SetHandle(nullptr);
  EXPECT_EQ(5, changes);
}

// A pixel read straight from the bitmap's DIB section (top-down, 32 bits), which ScanLine would first make
// the bitmap's own.
uint32_t SectionPixel(const TBitmap& bitmap, int x, int y) {
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section. For other bitmaps it returns a
  // smaller size, and the marker value makes the comparison fail.
  if (::GetObjectW(bitmap.Handle(), sizeof(section), &section) != sizeof(section)) return 0xDEADBEEF;
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(section.dsBm.bmBits) + y * section.dsBm.bmWidthBytes + x * 4, 4);
  return value;
}

TEST(Bitmap, AssignSharesThePixelsUntilEitherBitmapIsWritten) {
  TBitmap source;
  source.SetPixelFormat(pf32bit);
  source.SetSize(2, 3);
  SetPixel32(source, 1, 2, 0xFF0000FF);
  TBitmap copy;
  copy.Assign(&source);
  EXPECT_EQ(2, copy.Width());
  EXPECT_EQ(3, copy.Height());
  EXPECT_EQ(pf32bit, copy.PixelFormat());
  // Sharing means the very same GDI handle, not an equal copy.
  EXPECT_EQ(source.Handle(), copy.Handle());
  EXPECT_TRUE(copy.SharesPixels());

  // Written through its rows, the source takes a copy of its own first; the other keeps the old pixels.
  SetPixel32(source, 1, 2, 0);
  EXPECT_NE(source.Handle(), copy.Handle());
  EXPECT_FALSE(copy.SharesPixels());
  EXPECT_EQ(0xFF0000FFu, SectionPixel(copy, 1, 2));
  EXPECT_EQ(0u, SectionPixel(source, 1, 2));

  // Drawn on through its canvas, likewise.
  TBitmap drawn;
  drawn.Assign(&copy);
  drawn.Canvas()->Brush().SetColor(RGB(0, 255, 0));
  drawn.Canvas()->FillRect(TRect{0, 0, 2, 3});
  EXPECT_EQ(0xFF0000FFu, SectionPixel(copy, 1, 2));
  // The mask leaves the top byte out, as the fill is judged by its colour alone.
  EXPECT_EQ(0x0000FF00u, SectionPixel(drawn, 1, 2) & 0x00FFFFFFu);

  // While a canvas's context holds a bitmap, drawing there would reach a sharer unseen: copied at once,
  // from it and into it alike.
  TBitmap fromDrawn;
  // drawn was filled through its canvas just above, so its bitmap is still held by that canvas's
  // context.
  fromDrawn.Assign(&drawn);
  EXPECT_NE(drawn.Handle(), fromDrawn.Handle());
  drawn.Assign(&copy);
  EXPECT_NE(copy.Handle(), drawn.Handle());
  EXPECT_EQ(0xFF0000FFu, SectionPixel(drawn, 1, 2));

  // A released handle is the caller's alone, and the last sharer keeps the pixels.
  TBitmap released;
  released.Assign(&copy);
  // copy still shares this image, so the release has to hand out a separate one. Otherwise the
  // DeleteObject below would destroy copy's pixels too.
  const HBITMAP handle = released.ReleaseHandle();
  EXPECT_NE(copy.Handle(), handle);
  ::DeleteObject(handle);
  auto last = std::make_unique<TBitmap>();
  last->Assign(&copy);
  // copy gives up its share, which leaves last as the sole holder; the pixels must survive that.
  copy.Assign(nullptr);
  EXPECT_EQ(0xFF0000FFu, SectionPixel(*last, 1, 2));
  EXPECT_FALSE(last->SharesPixels());

  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
  EXPECT_ORVO_ASSERT(copy.Assign(&copy.Canvas()->Font()), "Assign between unrelated classes");
}

TEST(Bitmap, TakesOwnershipOfABottomUpDibSectionAndReadsItsTopRowFirst) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 3;  // bottom-up: the last row in memory is the top of the picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP handle = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, handle);
  auto* words = static_cast<uint32_t*>(bits);
  // A row is 2 pixels of one word each, so the index steps by 2. The left pixels become 0x00, 0x10
  // and 0x20 in memory order, and the picture's top row, last in memory, must read 0x20.
  for (int memoryRow = 0; memoryRow < 3; ++memoryRow) words[memoryRow * 2] = 0x10u * static_cast<uint32_t>(memoryRow);
  {
    TBitmap bitmap;
    bitmap.SetHandle(handle);
    EXPECT_EQ(handle, bitmap.Handle());
    EXPECT_EQ(pf32bit, bitmap.PixelFormat());
    EXPECT_EQ(2, bitmap.Width());
    EXPECT_EQ(3, bitmap.Height());
    EXPECT_EQ(0x20u, Pixel(bitmap, 0, 0));
    EXPECT_EQ(0x00u, Pixel(bitmap, 0, 2));
    // The canvas draws where ScanLine reads.
    bitmap.Canvas()->Brush().SetColor(RGB(0, 0, 255));
    bitmap.Canvas()->FillRect(TRect{0, 0, 1, 1});
    EXPECT_EQ(0x0000FFu, Pixel(bitmap, 0, 0) & 0xFFFFFF);  // blue is the lowest byte
  }
  // GetObjectType gives 0 for a handle that no longer exists: the bitmap deleted what it had taken
  // over when it went out of scope.
  EXPECT_EQ(0u, ::GetObjectType(handle));
}

TEST(Bitmap, ConvertsABitmapThatIsNoDibSectionAndDeletesIt) {
  HBITMAP mono = ::CreateBitmap(5, 4, 1, 1, nullptr);
  ASSERT_NE(nullptr, mono);
  TBitmap bitmap;
  bitmap.SetHandle(mono);
  EXPECT_EQ(5, bitmap.Width());
  EXPECT_EQ(4, bitmap.Height());
  EXPECT_EQ(pfDevice, bitmap.PixelFormat());
  // The pixels move to a new image in the device format. The original belonged to the bitmap from
  // SetHandle on, so it is deleted and the caller must not use it again.
  EXPECT_NE(mono, bitmap.Handle());
  EXPECT_EQ(0u, ::GetObjectType(mono));
}

TEST(Bitmap, ReleaseHandleHandsTheBitmapToTheCaller) {
  TBitmap bitmap;
  bitmap.SetSize(3, 3);
  ASSERT_NE(nullptr, bitmap.Canvas()->Handle());  // selected into the canvas until released
  HBITMAP handle = bitmap.ReleaseHandle();
  EXPECT_TRUE(bitmap.Empty());
  ASSERT_EQ(static_cast<DWORD>(OBJ_BITMAP), ::GetObjectType(handle));
  EXPECT_TRUE(::DeleteObject(handle));
}

TEST(Bitmap, ScanLineOutsideTheBitmapIsAProgrammingError) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  // Valid rows are 0 and 1; the test takes the nearest row outside at either end.
  EXPECT_ORVO_ASSERT(bitmap.ScanLine(2), "row >= 0 && row < m_height");
  EXPECT_ORVO_ASSERT(bitmap.ScanLine(-1), "row >= 0 && row < m_height");
}

TEST(Bitmap, CanvasKeepsItsContextStateWhenTheImageIsReplaced) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(4, 4);
  HDC dc = bitmap.Canvas()->Handle();
  ::SetViewportOrgEx(dc, 1, 2, nullptr);
  // Both calls replace the image below the canvas. The same context has to take the new one in, or
  // the origin set on it and any handle a caller kept would be lost.
  bitmap.SetSize(6, 6);
  bitmap.SetPixelFormat(pf24bit);
  EXPECT_EQ(dc, bitmap.Canvas()->Handle());
  POINT origin{};
  ::GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(1, origin.x);
  EXPECT_EQ(2, origin.y);
  bitmap.Canvas()->Brush().SetColor(RGB(255, 0, 0));
  bitmap.Canvas()->FillRect(TRect{0, 0, 1, 1});
  // The fill at 0,0 lands at 1,2 because of the origin, while ScanLine counts from the image's own
  // corner.
  EXPECT_EQ(0xFF0000u, Pixel(bitmap, 1, 2));  // red, in the new image, through the kept origin
}

TEST(Picture, MakesItsBitmapOnFirstUseAndReportsItsChanges) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject*) { ++changes; };
  EXPECT_FALSE(picture.HasBitmap());
  EXPECT_EQ(0, picture.Width());
  picture.Bitmap()->SetSize(7, 3);
  EXPECT_EQ(1, changes);
  EXPECT_EQ(7, picture.Width());
  EXPECT_EQ(3, picture.Height());

  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(7, copy.Width());
  // Each picture has a TBitmap object of its own, so resizing one does not reach the other.
  EXPECT_NE(picture.Bitmap(), copy.Bitmap());
  TBitmap small;
  small.SetSize(1, 2);
  picture.Assign(&small);
  EXPECT_EQ(1, picture.Width());
  picture.Assign(nullptr);
  EXPECT_FALSE(picture.HasBitmap());
  // The three are the SetSize, the Assign of small and the Assign of null. Being copied from is no
  // change, and neither is making the bitmap on first use.
  EXPECT_EQ(3, changes);
}

}  // namespace
