/*
 * Turns a text into its glow: the text is drawn white on black as a mask, and the mask's pixels
 * are then replaced by the glow colour with the glow strength as alpha. A layer wanted in a bitmap
 * is made in place; in the other cases a scratch bitmap of rect's size takes the mask and is then
 * copied or blended onto the target. The target's font supplies both the typeface and the glow
 * colour, so its colour must be set before painting.
 */
#include "gui/Painter/RadiateTextPainter.h"

#include <windows.h>

#include "gui/Painter/DrawTextOf.h"
#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"
#include "gui/graphics/BitmapView.h"
#include "system/Assert.h"

namespace gs {

TRadiateTextPainter::TRadiateTextPainter() = default;
TRadiateTextPainter::~TRadiateTextPainter() = default;

template <class Char>
void TRadiateTextPainter::Paint(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect,
                                unsigned format, bool asLayer, bool useAlphaBlend) {
  // Made signed first: subtracting the unsigned radius from a coordinate would turn the result
  // unsigned, and a negative one into a huge number.
  const int r = static_cast<int>(radius);
  if (asLayer && bitmap != nullptr) {
    vcl::TCanvas* target = bitmap->Canvas();
    // Read before the font turns white for the mask; it colours the glow below and is put back at
    // the end.
    const vcl::TColor glowColor = target->Font().Color();
    target->Brush().SetColor(vcl::clBlack);
    target->FillRect(rect);
    target->Font().SetColor(vcl::clWhite);
    HDC dc = target->Handle();
    if (dc != nullptr) {
      ::SetBkMode(dc, TRANSPARENT);
      // The margin leaves the glow room to spread. A rect of 58 x 24 with radius 4 leaves the text
      // 50 x 16.
      RECT inner{rect.Left + r, rect.Top + r, rect.Right - r, rect.Bottom - r};
      DrawTextOf(dc, text, &inner, format);
    }
    ApplyGlow(bitmap, rect, useAlphaBlend, glowColor);
    target->Font().SetColor(glowColor);
    return;
  }

  vcl::TCanvas* target = bitmap != nullptr ? bitmap->Canvas() : canvas;
  ORVO_ASSERT(target != nullptr);
  const int width = rect.Width();
  const int height = rect.Height();
  const vcl::TRect full{0, 0, width, height};
  // The target's pixels are still needed for blending, so the mask must not be drawn over them.
  vcl::TBitmap mask;
  mask.SetPixelFormat(vcl::pf32bit);
  mask.SetSize(width, height);
  vcl::TCanvas* maskCanvas = mask.Canvas();
  // A copy, so turning the mask's font white leaves the target's font alone; its colour is still
  // the glow colour when ApplyGlow reads it.
  maskCanvas->Font().Assign(target->Font());
  maskCanvas->Brush().SetColor(vcl::clBlack);
  maskCanvas->FillRect(full);
  maskCanvas->Font().SetColor(vcl::clWhite);
  HDC dc = maskCanvas->Handle();
  // Without a device context the mask stays black, and the steps below run on a mask without text.
  if (dc != nullptr) {
    ::SetBkMode(dc, TRANSPARENT);
    RECT inner{r, r, width - r, height - r};
    DrawTextOf(dc, text, &inner, format);
  }
  // useAlphaBlend decides here whether the colours are premultiplied and below which blend is
  // used. The two must agree: the AlphaBlend calls take premultiplied pixels, the software blend
  // straight ones.
  ApplyGlow(&mask, full, useAlphaBlend, target->Font().Color());

  const vcl::TPoint origin{0, 0};
  // Only a canvas gets here with asLayer, since the bitmap case returned above. The copy replaces
  // rect's pixels instead of blending with them.
  if (asLayer)
    CopyBitmapToCanvas(canvas, rect, &mask, origin);
  else if (useAlphaBlend && bitmap != nullptr)
    AlphaBlendBitmapClipped(bitmap, rect, &mask, origin, 255);
  else if (useAlphaBlend)
    AlphaBlendBitmapToCanvas(canvas, rect, &mask, origin, 255);
  else if (bitmap != nullptr)
    BlendBitmapClipped(bitmap, rect, &mask, origin, 255);
  else
    BlendBitmapToCanvas(canvas, rect, &mask, origin, 255);
}

template <class Char>
void TRadiateTextPainter::Calc(vcl::TCanvas* canvas, const Char* text, vcl::TRect& rect, unsigned format) {
  TTextPainter::CalcTextRect(canvas, text, rect, format);
  if (rect.Width() > 0 && rect.Height() > 0) {
    // Twice the radius, as PaintText insets the text on both sides: 50 x 16 with radius 4 becomes
    // 58 x 24. An empty text gets no margin, so it takes up no room.
    rect.Right += 2 * static_cast<int>(radius);
    rect.Bottom += 2 * static_cast<int>(radius);
  }
}

void TRadiateTextPainter::PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format,
                                    bool asLayer, bool useAlphaBlend) {
  Paint(canvas, nullptr, text, rect, format, asLayer, useAlphaBlend);
}

void TRadiateTextPainter::PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect, unsigned format,
                                    bool asLayer, bool useAlphaBlend) {
  Paint(canvas, nullptr, text, rect, format, asLayer, useAlphaBlend);
}

void TRadiateTextPainter::PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format,
                                    bool asLayer, bool useAlphaBlend) {
  Paint(nullptr, bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void TRadiateTextPainter::PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect, unsigned format,
                                    bool asLayer, bool useAlphaBlend) {
  Paint(nullptr, bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void TRadiateTextPainter::CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format) {
  Calc(canvas, text, rect, format);
}

void TRadiateTextPainter::CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format) {
  Calc(canvas, text, rect, format);
}

void TRadiateTextPainter::Release() { delete this; }

IntGrid TRadiateTextPainter::GlowStrengths(vcl::TBitmap* layer, const vcl::TRect& rect) {
  // This converts the caller's bitmap itself, which keeps the new format afterwards.
  if (layer->PixelFormat() != vcl::pf24bit && layer->PixelFormat() != vcl::pf32bit) layer->SetPixelFormat(vcl::pf24bit);
  // The gs:: is needed: within the class the bare name finds this method, which hides the free
  // function.
  return gs::GlowStrengths(ViewOf(layer), ToPixelRect(rect), filterFactory, static_cast<int>(radius), spread, opacity,
                           glowForm);
}

void TRadiateTextPainter::ApplyGlow(vcl::TBitmap* layer, const vcl::TRect& rect, bool premultiplied,
                                    vcl::TColor glowColor) {
  if (layer->PixelFormat() != vcl::pf24bit && layer->PixelFormat() != vcl::pf32bit)
    layer->SetPixelFormat(vcl::pf24bit);  // as GlowStrengths would, before the check below
  // The glow strength is stored as alpha, which 24-bit pixels have no room for. A bitmap of
  // another depth has just become 24-bit and fails here too.
  if (layer->PixelFormat() != vcl::pf32bit) rook::AssertFailed("bitmap->PixelFormat == pf32bit", __FILE__, __LINE__);
  // Resolves system colours to real ones. The parts are then passed in the order blue, green, red:
  // 0xBFFFFF gives 191, 255, 255.
  const COLORREF rgb = vcl::ColorToRGB(glowColor);
  ApplyGlowPixels(ViewOf(layer), ToPixelRect(rect), filterFactory, static_cast<int>(radius), spread, opacity,
                  premultiplied, GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), glowForm);
}

}  // namespace gs
