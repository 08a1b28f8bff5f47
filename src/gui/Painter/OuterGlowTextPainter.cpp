/*
 * Draws text in two passes: the glow through the radiating base painter, then the plain text over
 * it. The public overloads only choose the target, passing null for the other kind, and share one
 * template for narrow and wide text. Layer requests branch off to PaintLayer, which composes both
 * passes in bitmaps of its own before touching the target. The base painter takes the glow colour
 * from the font colour of the canvas it draws on, so that colour is swapped for the glow and must
 * be back before the text is drawn.
 */
#include "gui/Painter/OuterGlowTextPainter.h"

#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"
#include "system/Assert.h"

namespace gs {

TOuterGlowTextPainter::TOuterGlowTextPainter() = default;
TOuterGlowTextPainter::~TOuterGlowTextPainter() = default;

template <class Char>
void TOuterGlowTextPainter::Paint(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect,
                                  unsigned format, bool asLayer, bool useAlphaBlend) {
  if (asLayer) {
    PaintLayer(canvas, bitmap, text, rect, format, useAlphaBlend);
    return;
  }
  vcl::TCanvas* target = bitmap != nullptr ? bitmap->Canvas() : canvas;
  ORVO_ASSERT(target != nullptr);
  const int r = static_cast<int>(radius);
  // The font colour is the colour of the text; it has to survive the glow pass.
  const vcl::TColor saved = target->Font().Color();
  target->Font().SetColor(color);

  vcl::TRect textRect;
  if (bitmap == nullptr) {
    // With rect (0, 0, 100, 30), radius 4 and offset (2, 1) this gives (4, 4, 98, 27). In a rect
    // only 6 wide the right edge would be 2, left of the left edge 4; the checks below raise it to
    // 4, an empty rectangle instead of an inverted one.
    textRect = vcl::TRect{rect.Left + r, rect.Top + r, rect.Right - r + offset.X, rect.Bottom - r + offset.Y};
    if (textRect.Right < textRect.Left) textRect.Right = textRect.Left;
    if (textRect.Bottom < textRect.Top) textRect.Bottom = textRect.Top;
  } else {
    // The same numbers give (4, 4, 94, 25), 90 x 21. The glow's text is inset by the radius within
    // glowRect (2, 1, 100, 30), which makes (6, 5, 96, 26), also 90 x 21. Equal sizes make both
    // passes align and wrap alike, with the glow exactly one offset away.
    textRect = vcl::TRect{rect.Left + r, rect.Top + r, rect.Right - offset.X - r, rect.Bottom - offset.Y - r};
  }
  // Only the top-left corner moves, so a positive offset does not carry the glow beyond rect.
  const vcl::TRect glowRect{rect.Left + offset.X, rect.Top + offset.Y, rect.Right, rect.Bottom};

  if (radius != 0) {
    if (bitmap != nullptr)
      TRadiateTextPainter::PaintText(bitmap, text, glowRect, format, false, useAlphaBlend);
    else
      TRadiateTextPainter::PaintText(canvas, text, glowRect, format, false, useAlphaBlend);
  }
  // Must come before the text pass, which draws in the font's colour; it also leaves the caller's
  // font as it was found.
  target->Font().SetColor(saved);
  // The text over the glow is plain: the base painter's, not the radiating one this class derives from.
  if (bitmap != nullptr) {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    TTextPainter::PaintText(bitmap, text, textRect, format, false, useAlphaBlend);
  } else {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    TTextPainter::PaintText(canvas, text, textRect, format, false, useAlphaBlend);
  }
}

// One premultiplied layer of rect's size: the glow layer (text at offset + radius), with the text layer
// AlphaBlended over it, then copied over rect of the target.
template <class Char>
void TOuterGlowTextPainter::PaintLayer(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text,
                                       const vcl::TRect& rect, unsigned format, bool useAlphaBlend) {
  vcl::TCanvas* target = bitmap != nullptr ? bitmap->Canvas() : canvas;
  ORVO_ASSERT(target != nullptr);
  const int r = static_cast<int>(radius);
  const int width = rect.Width();
  const int height = rect.Height();
  vcl::TBitmap layer;
  // Both layers need 32 bits per pixel, as the glow and the text each carry alpha.
  layer.SetPixelFormat(vcl::pf32bit);
  layer.SetSize(width, height);
  layer.Canvas()->Font().Assign(target->Font());
  if (radius != 0) {
    layer.Canvas()->Font().SetColor(color);
    TRadiateTextPainter::PaintText(&layer, text, vcl::TRect{offset.X, offset.Y, width, height}, format, true,
                                   useAlphaBlend);
    // The base painter delivers straight alpha unless useAlphaBlend is set, while the blend below
    // works on premultiplied pixels. Multiplying in the other case too would darken the glow a
    // second time.
    if (!useAlphaBlend) PremultiplyAlpha(&layer);
    layer.Canvas()->Font().SetColor(target->Font().Color());
  }
  vcl::TBitmap textLayer;
  textLayer.SetPixelFormat(vcl::pf32bit);
  textLayer.SetSize(width, height);
  // The target's font was never recoloured here, so the text layer gets the real text colour along
  // with the typeface.
  textLayer.Canvas()->Font().Assign(target->Font());
  // The same rectangle as for a bitmap target in Paint, counted from the layer's corner, and here
  // used for canvas targets as well.
  RenderTextLayer(&textLayer, vcl::TRect{r, r, width - offset.X - r, height - offset.Y - r}, text, format);
  AlphaBlendBitmap(&layer, vcl::TRect{0, 0, width, height}, &textLayer, vcl::TPoint{0, 0}, 255);
  if (bitmap != nullptr)
    CopyBitmapToBitmap(bitmap, rect, &layer, vcl::TPoint{0, 0});
  else
    CopyBitmapToCanvas(canvas, rect, &layer, vcl::TPoint{0, 0});
}

template <class Char>
void TOuterGlowTextPainter::Calc(vcl::TCanvas* canvas, const Char* text, vcl::TRect& rect, unsigned format) {
  // A text of 50 x 16 with radius 4 measures 58 x 24 in the base painter, and 60 x 25 with offset
  // (2, 1). Painted into a bitmap rect of that size, the text gets its 50 x 16 back. An empty
  // measure stays empty.
  TRadiateTextPainter::CalcTextRect(canvas, text, rect, format);
  if (rect.Width() != 0 && rect.Height() != 0) {
    rect.Right += offset.X;
    rect.Bottom += offset.Y;
  }
}

void TOuterGlowTextPainter::PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format,
                                      bool asLayer, bool useAlphaBlend) {
  Paint(canvas, nullptr, text, rect, format, asLayer, useAlphaBlend);
}

void TOuterGlowTextPainter::PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect,
                                      unsigned format, bool asLayer, bool useAlphaBlend) {
  Paint(canvas, nullptr, text, rect, format, asLayer, useAlphaBlend);
}

void TOuterGlowTextPainter::PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format,
                                      bool asLayer, bool useAlphaBlend) {
  Paint(nullptr, bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void TOuterGlowTextPainter::PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect,
                                      unsigned format, bool asLayer, bool useAlphaBlend) {
  Paint(nullptr, bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void TOuterGlowTextPainter::CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format) {
  Calc(canvas, text, rect, format);
}

void TOuterGlowTextPainter::CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format) {
  Calc(canvas, text, rect, format);
}

// The painter has to come from new, and nothing may use it after this call.
void TOuterGlowTextPainter::Release() { delete this; }

TextPainterHolder<TOuterGlowTextPainter> NewOuterGlowTextPainter() {
  return TextPainterHolder<TOuterGlowTextPainter>(new TOuterGlowTextPainter);
}

}  // namespace gs
