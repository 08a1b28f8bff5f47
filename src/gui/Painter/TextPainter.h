#pragma once
// Text painters: draw a text into a rectangle of a canvas or a 32-bit bitmap, in the target canvas's
// font, with DrawText format flags, either combined with what the target shows or as a layer (colour
// and per-pixel alpha) that replaces the rectangle's pixels. The narrow and wide overloads differ only in
// calling DrawTextA or DrawTextW.

#include <memory>

#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Types.h"

namespace gs {

class TTextPainter {
public:
  TTextPainter() = default;
  virtual ~TTextPainter();
  TTextPainter(const TTextPainter&) = delete;
  TTextPainter& operator=(const TTextPainter&) = delete;

  // asLayer false: the text is combined with the target (useAlphaBlend false: plain GDI text on a
  // transparent background; true: a premultiplied text layer put down with AlphaBlend). asLayer true: the
  // rectangle's pixels become a premultiplied 32-bit text layer. The caller's rectangle is not changed.
  virtual void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                         bool useAlphaBlend);
  virtual void PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect, unsigned format,
                         bool asLayer, bool useAlphaBlend);
  virtual void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                         bool useAlphaBlend);
  virtual void PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect, unsigned format,
                         bool asLayer, bool useAlphaBlend);
  // Grows or shrinks rect to the box the painter needs for the text (DrawText with DT_CALCRECT added).
  virtual void CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format);
  virtual void CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format);
  // The holder is done with the painter. The plain painter does nothing (it is shared); the glow painters
  // delete themselves.
  virtual void Release();
};

// The shared plain painter: made on first use and never destroyed. Users call Release after drawing all
// the same.
TTextPainter* SharedTextPainter();

// Draws the text into rect of a 32-bit layer as a premultiplied text layer: rect is filled with the layer
// canvas's font colour, and each pixel's alpha is the coverage of the text (a white-on-black mask drawn
// in the layer canvas's font). A layer that is not 32-bit is a programming error.
void RenderTextLayer(vcl::TBitmap* layer, const vcl::TRect& rect, const char* text, unsigned format);
void RenderTextLayer(vcl::TBitmap* layer, const vcl::TRect& rect, const wchar_t* text, unsigned format);

// Holds a painter and gives it back with Release when it goes.
struct ReleaseTextPainter {
  void operator()(TTextPainter* painter) const {
    if (painter != nullptr) painter->Release();
  }
};
template <class Painter>
using TextPainterHolder = std::unique_ptr<Painter, ReleaseTextPainter>;

}  // namespace gs
