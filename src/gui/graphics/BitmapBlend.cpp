/*
 * Blends images with alpha by two routes: BlendPixels works on the bitmaps' memory through views,
 * while GdiAlphaBlend works through their device contexts. The clipped variants cut rectangle and
 * source point with ClipBlit before taking either route, and the canvas variants put a scratch
 * bitmap around the clipped ones. The caller picks the route that matches the source's alpha,
 * straight for the first and premultiplied for the second; PremultiplyAlpha turns one into the
 * other.
 */
#include "gui/graphics/BitmapBlend.h"

#include <windows.h>

#include "gui/graphics/BitmapCopy.h"
#include "gui/graphics/BitmapView.h"
#include "gui/graphics/pixels/ClipBlit.h"
#include "gui/graphics/pixels/PixelBlend.h"
#include "system/Assert.h"

namespace gs {

namespace {

// The canvas's viewport origin; a canvas without a context yet has none.
PixelPoint OriginOf(vcl::TBitmap* bitmap) {
  vcl::TCanvas* canvas = bitmap->Canvas();
  POINT origin{0, 0};
  if (canvas->HandleAllocated()) ::GetViewportOrgEx(canvas->Handle(), &origin);
  return PixelPoint{origin.x, origin.y};
}

}  // namespace

void BlendBitmap(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                 uint8_t opacity) {
  if (source->PixelFormat() != vcl::pf32bit) rook::AssertFailed("src->PixelFormat == pf32bit", __FILE__, __LINE__);
  // The conversion has to come before ViewOf(target), because the view records the stride and
  // bytes per pixel of that moment.
  if (target->PixelFormat() != vcl::pf24bit) target->SetPixelFormat(vcl::pf24bit);
  BlendPixels(ViewOf(target), ToPixelRect(rect), ViewOf(source), ToPixelPoint(point), opacity);
}

void BlendWholeBitmap(vcl::TBitmap* target, vcl::TBitmap* source, uint8_t opacity) {
  BlendBitmap(target, vcl::TRect{0, 0, target->Width(), target->Height()}, source, vcl::TPoint{0, 0}, opacity);
}

void AlphaBlendBitmap(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                      uint8_t opacity) {
  const int width = rect.Width();
  const int height = rect.Height();
  if (width <= 0 || height <= 0) return;  // AlphaBlend refuses these and draws nothing
  HDC to = target->Canvas()->Handle();
  HDC from = source->Canvas()->Handle();
  if (to == nullptr || from == nullptr) return;
  BLENDFUNCTION blend{};
  blend.BlendOp = AC_SRC_OVER;
  blend.SourceConstantAlpha = opacity;
  // With 0 only opacity counts: at 128, a source value of 200 over 100 gives about 150. With
  // AC_SRC_ALPHA the pixel's own alpha is applied as well.
  blend.AlphaFormat = source->PixelFormat() == vcl::pf32bit ? AC_SRC_ALPHA : 0;
  ::GdiAlphaBlend(to, rect.Left, rect.Top, width, height, from, point.X, point.Y, width, height, blend);
}

void PremultiplyAlpha(vcl::TBitmap* bitmap) {
  // The one conversion site: AlphaBlend with AC_SRC_ALPHA expects colours already scaled by their alpha,
  // so straight-alpha images come through here before they take that route.
  if (bitmap->PixelFormat() != vcl::pf32bit) return;
  // Nothing records that a bitmap has been converted, so call this once per image: 200 at alpha
  // 128 becomes about 100, and a second pass would make it about 50.
  PremultiplyPixels(ViewOf(bitmap));
}

vcl::TRect ClipBlit(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, vcl::TPoint& point) {
  PixelPoint p = ToPixelPoint(point);
  // p moves with the cut corner. With both origins at zero, a rect starting at Left -10 and a
  // point at X 0 come back as Left 0 and X 10, so the remaining pixels keep their places.
  const PixelRect clipped = ClipBlitRect(ToPixelRect(rect), p, target->Width(), target->Height(), source->Width(),
                                         source->Height(), OriginOf(target), OriginOf(source));
  point = ToTPoint(p);
  return ToTRect(clipped);
}

void BlendBitmapClipped(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                        uint8_t opacity) {
  // ClipBlit overwrites the point it is given, so it works on a copy.
  vcl::TPoint p = point;
  const vcl::TRect clipped = ClipBlit(target, rect, source, p);
  BlendBitmap(target, clipped, source, p, opacity);
}

void AlphaBlendBitmapClipped(vcl::TBitmap* target, const vcl::TRect& rect, vcl::TBitmap* source,
                             const vcl::TPoint& point, uint8_t opacity) {
  vcl::TPoint p = point;
  const vcl::TRect clipped = ClipBlit(target, rect, source, p);
  // AlphaBlend fails as a whole when the source rectangle reaches outside the source bitmap, so
  // the cut is what lets a partly overlapping image draw at all.
  AlphaBlendBitmap(target, clipped, source, p, opacity);
}

void BlendBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* source, const vcl::TPoint& point,
                         uint8_t opacity) {
  vcl::TBitmap scratch;
  // BlendBitmap wants a 24-bit target; setting the format first spares a conversion of the copied
  // pixels.
  scratch.SetPixelFormat(vcl::pf24bit);
  CopyCanvasToBitmap(canvas, &scratch, rect);
  // The scratch bitmap starts at its own corner: a rect of (30, 20, 130, 70) on the canvas is (0,
  // 0, 100, 50) here.
  BlendBitmapClipped(&scratch, vcl::TRect{0, 0, rect.Width(), rect.Height()}, source, point, opacity);
  CopyBitmapToCanvas(canvas, rect, &scratch, vcl::TPoint{0, 0});
}

void AlphaBlendBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* source,
                              const vcl::TPoint& point, uint8_t opacity) {
  vcl::TBitmap scratch;
  // 32 bits keep the alpha bytes that travel with the canvas pixels in both copies.
  scratch.SetPixelFormat(vcl::pf32bit);
  CopyCanvasToBitmap(canvas, &scratch, rect);
  AlphaBlendBitmapClipped(&scratch, vcl::TRect{0, 0, rect.Width(), rect.Height()}, source, point, opacity);
  CopyBitmapToCanvas(canvas, rect, &scratch, vcl::TPoint{0, 0});
}

}  // namespace gs
