/*
 * Draws and measures text for one caption effect by putting the effect's font on the canvas and
 * leaving the rest to the effect's glow painter. Font and glow painter are asked of the effect on
 * each call, so a change to either shows at the next paint or measure. Canvas targets go straight
 * through; a bitmap target with an offset takes a detour over a copy.
 */
#include "gui/Painter/OuterGlowTextEffectPainter.h"

#include "gui/graphics/BitmapCopy.h"

namespace gs {

GsOuterGlowTextEffectPainter::GsOuterGlowTextEffectPainter(GsTextEffectSettings& effect) : m_effect(effect) {}
GsOuterGlowTextEffectPainter::~GsOuterGlowTextEffectPainter() = default;

template <class Char>
void GsOuterGlowTextEffectPainter::PaintOnBitmap(vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect,
                                                 unsigned format, bool asLayer, bool useAlphaBlend) {
  TOuterGlowTextPainter& glow = m_effect.GlowPainter();
  const vcl::TPoint offset = glow.offset;
  if (offset.X == 0 && offset.Y == 0) {
    bitmap->Canvas()->Font().Assign(m_effect.Font());
    glow.PaintText(bitmap, text, rect, format, asLayer, useAlphaBlend);
    return;
  }
  // The whole rectangle moves, its size stays: (10, 10, 110, 40) with offset (2, 3) becomes (12,
  // 13, 112, 43).
  const vcl::TRect shifted{rect.Left + offset.X, rect.Top + offset.Y, rect.Right + offset.X, rect.Bottom + offset.Y};
  vcl::TBitmap scratch;
  // The copy starts with the bitmap's own pixels, so glow and text blend with the real background.
  // The bitmap's font stays as it was on this path; the direct path above leaves the effect's font
  // on it.
  scratch.Assign(bitmap);
  scratch.Canvas()->Font().Assign(m_effect.Font());
  glow.PaintText(&scratch, text, shifted, format, asLayer, useAlphaBlend);
  // Source and target place are the same, so the shift stays visible. In the example above columns
  // 110 and 111 of the copy are dropped, and columns 10 and 11 come back as background.
  CopyBitmapToBitmap(bitmap, rect, &scratch, vcl::TPoint{rect.Left, rect.Top});
}

void GsOuterGlowTextEffectPainter::PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect,
                                             unsigned format, bool asLayer, bool useAlphaBlend) {
  canvas->Font().Assign(m_effect.Font());
  m_effect.GlowPainter().PaintText(canvas, text, rect, format, asLayer, useAlphaBlend);
}

void GsOuterGlowTextEffectPainter::PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect,
                                             unsigned format, bool asLayer, bool useAlphaBlend) {
  canvas->Font().Assign(m_effect.Font());
  m_effect.GlowPainter().PaintText(canvas, text, rect, format, asLayer, useAlphaBlend);
}

void GsOuterGlowTextEffectPainter::PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect,
                                             unsigned format, bool asLayer, bool useAlphaBlend) {
  PaintOnBitmap(bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void GsOuterGlowTextEffectPainter::PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect,
                                             unsigned format, bool asLayer, bool useAlphaBlend) {
  PaintOnBitmap(bitmap, text, rect, format, asLayer, useAlphaBlend);
}

// Measured in the same font PaintText sets, otherwise the size would not fit the painted text. The
// canvas keeps that font afterwards.
void GsOuterGlowTextEffectPainter::CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect,
                                                unsigned format) {
  canvas->Font().Assign(m_effect.Font());
  m_effect.GlowPainter().CalcTextRect(canvas, text, rect, format);
}

void GsOuterGlowTextEffectPainter::CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect,
                                                unsigned format) {
  canvas->Font().Assign(m_effect.Font());
  m_effect.GlowPainter().CalcTextRect(canvas, text, rect, format);
}

}  // namespace gs
