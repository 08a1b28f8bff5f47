/*
 * Draws into bitmaps through TCanvas and checks the result in three ways: pixel values read back
 * from the scan lines, the state GDI reports for the device context, and a count of GDI objects.
 * NewBitmap supplies the surfaces and Pixel reads them, so the drawing tests are a draw followed
 * by comparisons. The last test repeats UseBitmapsOnce and expects the object count to return
 * exactly to its level after one warm-up round.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "support/GdiObjectCount.h"
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Picture.h"

using namespace vcl;

namespace {

// Copies one pixel's bytes into a zeroed 32-bit value, so a 24-bit pixel leaves the top byte 0.
// The bytes lie blue, green, red, which reads as 0xRRGGBB: RGB(1, 2, 3) comes back as 0x010203,
// although the COLORREF itself is 0x030201. x and y must lie inside the bitmap.
uint32_t Pixel(TBitmap& bitmap, int x, int y) {
  uint32_t value = 0;
  std::memcpy(&value, bitmap.ScanLine(y) + x * bitmap.BytesPerPixel(), static_cast<size_t>(bitmap.BytesPerPixel()));
  return value;
}

// The tests count on a new bitmap being all zero: they compare untouched pixels with 0u.
std::unique_ptr<TBitmap> NewBitmap(int width, int height, TPixelFormat format) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  return bitmap;
}

TEST(Canvas, FillRectPaintsWithTheBrushAndAClearBrushPaintsNothing) {
  auto bitmap = NewBitmap(3, 1, pf24bit);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush().SetColor(RGB(1, 2, 3));
  canvas->FillRect(TRect{0, 0, 2, 1});
  // The colour changes after the style, so the test also demands that a new colour does not turn
  // the clear brush solid again.
  canvas->Brush().SetStyle(bsClear);
  canvas->Brush().SetColor(RGB(9, 9, 9));
  canvas->FillRect(TRect{0, 0, 3, 1});
  EXPECT_EQ(0x010203u, Pixel(*bitmap, 0, 0));
  EXPECT_EQ(0x010203u, Pixel(*bitmap, 1, 0));
  EXPECT_EQ(0u, Pixel(*bitmap, 2, 0));
}

TEST(Canvas, DrawAndCopyRectCopyAThirtyTwoBitImageWithItsAlphaBytes) {
  auto source = NewBitmap(4, 4, pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The top byte cycles through 0x00, 0x40 and 0x80 by column and the low byte numbers the
      // pixels 0 to 15, so a shifted copy or a lost alpha byte shows. Pixel (2, 1) holds
      // 0x80000006.
      const uint32_t value = 0x40000000u * static_cast<uint32_t>(x % 3) + static_cast<uint32_t>(y * 4 + x);
      std::memcpy(source->ScanLine(y) + 4 * x, &value, 4);
    }
  auto target = NewBitmap(6, 6, pf32bit);
  target->Canvas()->Draw(1, 2, source.get());
  EXPECT_EQ(Pixel(*source, 0, 0), Pixel(*target, 1, 2));
  EXPECT_EQ(Pixel(*source, 3, 3), Pixel(*target, 4, 5));
  EXPECT_EQ(0u, Pixel(*target, 0, 0));

  auto part = NewBitmap(2, 2, pf32bit);
  part->Canvas()->CopyRect(TRect{0, 0, 2, 2}, source->Canvas(), TRect{2, 1, 4, 3});
  EXPECT_EQ(Pixel(*source, 2, 1), Pixel(*part, 0, 0));
  EXPECT_EQ(Pixel(*source, 3, 2), Pixel(*part, 1, 1));
}

TEST(Canvas, StretchDrawFillsTheRectangle) {
  auto dot = NewBitmap(1, 1, pf24bit);
  dot->Canvas()->Brush().SetColor(RGB(200, 100, 50));
  dot->Canvas()->FillRect(TRect{0, 0, 1, 1});
  auto target = NewBitmap(4, 3, pf24bit);
  target->Canvas()->StretchDraw(TRect{1, 1, 4, 3}, dot.get());
  EXPECT_EQ(0u, Pixel(*target, 0, 0));
  // 0xC86432 is 200, 100, 50 in hex. The rectangle's right and bottom are exclusive, so (3, 2)
  // below is the last pixel filled.
  EXPECT_EQ(0xC86432u, Pixel(*target, 1, 1));
  EXPECT_EQ(0xC86432u, Pixel(*target, 3, 2));
}

TEST(Canvas, FontAndBrushChangesReachTheContext) {
  auto bitmap = NewBitmap(200, 60, pf32bit);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Font().SetName(L"Arial");
  canvas->Font().SetHeight(12);
  const int small = canvas->TextHeight(L"Xg");
  canvas->Font().SetHeight(40);
  // Nothing reselects the font between the two measurements, so the canvas itself must bring the
  // new height into the context. The margin of 20 leaves slack below the nominal difference of 28.
  EXPECT_GT(canvas->TextHeight(L"Xg"), small + 20);

  canvas->Font().SetColor(RGB(0, 255, 0));
  canvas->Brush().SetColor(RGB(0, 0, 255));
  HDC dc = canvas->Handle();
  EXPECT_EQ(RGB(0, 255, 0), ::GetTextColor(dc));
  EXPECT_EQ(RGB(0, 0, 255), ::GetBkColor(dc));
  EXPECT_EQ(OPAQUE, ::GetBkMode(dc));
  canvas->Brush().SetStyle(bsClear);
  EXPECT_EQ(TRANSPARENT, ::GetBkMode(canvas->Handle()));
  // A system colour constant is not an RGB value, so it has to be resolved before GDI gets it.
  canvas->Font().SetColor(clGrayText);
  EXPECT_EQ(::GetSysColor(COLOR_GRAYTEXT), ::GetTextColor(canvas->Handle()));
}

TEST(Canvas, PutsBackWhatItSelectedIntoAContextItWasLent) {
  auto bitmap = NewBitmap(10, 10, pf24bit);
  HDC dc = ::CreateCompatibleDC(nullptr);
  // The released bitmap now belongs to the test. It is deleted at the end, after the old bitmap is
  // selected back, because GDI does not delete a bitmap that is still selected into a context.
  HGDIOBJ bitmapBefore = ::SelectObject(dc, bitmap->ReleaseHandle());
  HGDIOBJ fontBefore = ::GetCurrentObject(dc, OBJ_FONT);
  HGDIOBJ brushBefore = ::GetCurrentObject(dc, OBJ_BRUSH);
  {
    TCanvas canvas;
    EXPECT_EQ(nullptr, canvas.Handle());  // a plain canvas makes no context of its own
    canvas.SetHandle(dc);
    EXPECT_EQ(dc, canvas.Handle());
    EXPECT_EQ(canvas.Font().Handle(), ::GetCurrentObject(dc, OBJ_FONT));
    canvas.SetHandle(nullptr);
    EXPECT_EQ(fontBefore, ::GetCurrentObject(dc, OBJ_FONT));
    EXPECT_EQ(brushBefore, ::GetCurrentObject(dc, OBJ_BRUSH));
    // Lent a second time so that the destructor, not SetHandle(nullptr), has to restore the
    // context.
    canvas.SetHandle(dc);
    canvas.FillRect(TRect{0, 0, 1, 1});
  }  // the destructor lets go too
  EXPECT_EQ(fontBefore, ::GetCurrentObject(dc, OBJ_FONT));
  ::DeleteObject(::SelectObject(dc, bitmapBefore));
  ::DeleteDC(dc);
}

// Everything the skinned controls do with bitmaps, once.
void UseBitmapsOnce(int round) {
  auto frame = NewBitmap(40 + round % 7, 20, pf32bit);
  TCanvas* canvas = frame->Canvas();
  canvas->Font().SetName(L"Arial");
  canvas->Font().SetHeight(15 + round % 3);
  canvas->Font().SetColor(clWhite);
  canvas->Brush().SetColor(clBlack);
  canvas->FillRect(TRect{0, 0, frame->Width(), frame->Height()});
  canvas->TextOut(2, 2, L"Install");
  ::SetViewportOrgEx(canvas->Handle(), 3, 1, nullptr);
  // SelectClipRgn works on a copy of the region, which is why the region can be deleted right
  // after the call.
  HRGN clip = ::CreateRectRgn(0, 0, 10, 10);
  ::SelectClipRgn(canvas->Handle(), clip);
  ::DeleteObject(clip);

  TBitmap copy;
  copy.Assign(frame.get());
  copy.SetPixelFormat(pf24bit);
  copy.SetSize(10, 10);
  copy.Canvas()->Draw(0, 0, frame.get());
  copy.Canvas()->Font().Assign(canvas->Font());
  copy.Canvas()->TextOut(0, 0, L"x");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  TPicture picture;
  // The picture takes over the DIB section: no code here deletes it, so the count at the end would
  // reveal it if it stayed alive.
  picture.Bitmap()->SetHandle(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  picture.Bitmap()->Canvas()->StretchDraw(TRect{0, 0, 8, 8}, &copy);
  // Replaces a bitmap whose canvas was just drawn on, so both the old bitmap and what its canvas
  // held must go.
  picture.Bitmap()->SetHandle(::CreateBitmap(3, 3, 1, 1, nullptr));
  ::DeleteObject(copy.ReleaseHandle());
}

TEST(Canvas, HundredsOfBitmapsAndCanvasesLeaveNoGdiObjectBehind) {
  UseBitmapsOnce(0);  // warm-up: the first text output leaves the system's font caches behind
  const unsigned before = orvotest::GdiObjectCount();
  // A count of 0 would make the final comparison meaningless, so the test stops here.
  ASSERT_GT(before, 0u);
  for (int round = 1; round <= 300; ++round) UseBitmapsOnce(round);
  {
    std::vector<std::unique_ptr<TBitmap>> many;
    for (int i = 0; i < 200; ++i) {
      many.push_back(NewBitmap(16, 16, pf32bit));
      many.back()->Canvas()->FillRect(TRect{0, 0, 16, 16});
    }
    // 200 bitmaps must add at least 400 objects, two for each bitmap whose canvas has been drawn
    // on.
    EXPECT_GE(orvotest::GdiObjectCount(), before + 400);  // the count does see them
  }
  EXPECT_EQ(before, orvotest::GdiObjectCount());
}

}  // namespace
