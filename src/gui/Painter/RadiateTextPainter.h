#pragma once
// Draws only the glow ("radiation") of a text, never its glyphs: the text's silhouette widened by up to
// `radius` pixels, in the target canvas's font colour.

#include <cstdint>

#include "gui/Painter/TextPainter.h"
#include "gui/Painter/filter/Glow.h"
#include "gui/Painter/filter/IntGrid.h"
#include "gui/Painter/filter/OuterGlowFilterFactory.h"
#include "vcl/Graphics.h"

namespace gs {

class TRadiateTextPainter : public TTextPainter {
public:
  TRadiateTextPainter();
  ~TRadiateTextPainter() override;

  // The glow is drawn into rect with the text inset by radius on every side. asLayer false: the glow
  // layer is blended over the target (useAlphaBlend: premultiplied through AlphaBlend; otherwise straight
  // through the software blend). asLayer true: rect's pixels become the glow layer (straight unless
  // useAlphaBlend).
  void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  // The plain measure; then, when it has width and height, 2 x radius more to the right and bottom.
  void CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format) override;
  void CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format) override;
  // Deletes the painter.
  void Release() override;

  // Glow strengths of rect of a white-on-black text mask (a bitmap neither 24 nor 32-bit is made 24-bit
  // first), through the factory with this painter's spread, opacity and radius.
  IntGrid GlowStrengths(vcl::TBitmap* layer, const vcl::TRect& rect);
  // Turns rect of a 32-bit text mask into the glow layer in glowColor, its alpha the glow strength
  // (GlowStrengths); premultiplied or straight. A layer that is not 32-bit is a programming error.
  void ApplyGlow(vcl::TBitmap* layer, const vcl::TRect& rect, bool premultiplied, vcl::TColor glowColor);

  uint8_t opacity = 255;
  uint32_t radius = 0;  // pixels
  uint8_t spread = 0;
  OuterGlowFilterFactory filterFactory;
  // How the glow strengths are computed; the literal form is the reference for tests and the benchmark.
  GlowForm glowForm = GlowForm::Fast;

private:
  template <class Char>
  void Paint(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect, unsigned format,
             bool asLayer, bool useAlphaBlend);
  template <class Char>
  void Calc(vcl::TCanvas* canvas, const Char* text, vcl::TRect& rect, unsigned format);
};

}  // namespace gs
