#pragma once
// Draws a text with an outer glow: the glow in `color`, widened by `radius` and shifted by `offset`, and
// the text over it in the target canvas's font colour.

#include "gui/Painter/RadiateTextPainter.h"
#include "gui/Painter/TextPainter.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

namespace gs {

class TOuterGlowTextPainter : public TRadiateTextPainter {
public:
  TOuterGlowTextPainter();
  ~TOuterGlowTextPainter() override;

  // The glow (when radius is not 0) into rect moved by offset at its top-left corner, then the text into
  // rect inset by radius and moved by offset (canvas target: kept non-inverted; bitmap target: narrowed by
  // offset at its right and bottom). asLayer true: rect's pixels become one premultiplied layer of glow
  // and text.
  void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  // The radiate measure; then, when it has width and height, offset more to the right and bottom.
  void CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format) override;
  void CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format) override;
  // Deletes the painter.
  void Release() override;

  vcl::TColor color = 0xBFFFFF;  // red 255, green 255, blue 191
  vcl::TPoint offset{0, 0};

private:
  template <class Char>
  void Paint(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect, unsigned format,
             bool asLayer, bool useAlphaBlend);
  template <class Char>
  void PaintLayer(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect, unsigned format,
                  bool useAlphaBlend);
  template <class Char>
  void Calc(vcl::TCanvas* canvas, const Char* text, vcl::TRect& rect, unsigned format);
};

// A new outer-glow painter with the defaults: opacity 255, radius 0, spread 0, colour 0xBFFFFF, offset
// (0, 0). The holder gives it back with Release.
TextPainterHolder<TOuterGlowTextPainter> NewOuterGlowTextPainter();

}  // namespace gs
