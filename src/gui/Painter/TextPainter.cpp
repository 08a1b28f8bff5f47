/*
 * Draws and measures plain text with GDI's DrawText, and builds a text layer with alpha where one
 * is asked for. Without layer or alpha blending the text goes straight to the target. Otherwise
 * RenderLayer combines a solid area in the font colour with a white-on-black mask of the text,
 * either in the target bitmap itself or in a scratch bitmap that is then copied or blended onto
 * the target. The glow painters build on the same pieces through the base class and
 * RenderTextLayer.
 */
#include "gui/Painter/TextPainter.h"

#include <windows.h>

#include "gui/Painter/DrawTextOf.h"
#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"
#include "gui/graphics/BitmapView.h"
#include "gui/graphics/pixels/PixelBlend.h"
#include "system/Assert.h"

namespace gs {

namespace {

// GDI does not write a usable alpha when it draws text, so colour and shape are made apart: the
// layer holds the flat text colour, the mask the glyphs with their smoothed edges, and the last
// step applies the mask as alpha.
template <class Char>
void RenderLayer(vcl::TBitmap* layer, const vcl::TRect& rect, const Char* text, unsigned format) {
  ORVO_ASSERT(layer->PixelFormat() == vcl::pf32bit);
  const int width = rect.Width();
  const int height = rect.Height();
  vcl::TBitmap mask;
  mask.SetPixelFormat(vcl::pf32bit);
  mask.SetSize(width, height);
  vcl::TCanvas* layerCanvas = layer->Canvas();
  // Copied before the mask's font turns white, so the layer's font keeps the text colour that
  // fills the layer next.
  mask.Canvas()->Font().Assign(layerCanvas->Font());

  layerCanvas->Brush().SetColor(layerCanvas->Font().Color());
  layerCanvas->FillRect(rect);

  vcl::TCanvas* maskCanvas = mask.Canvas();
  maskCanvas->Font().SetColor(vcl::clWhite);
  maskCanvas->Brush().SetColor(vcl::clBlack);
  maskCanvas->FillRect(vcl::TRect{0, 0, width, height});
  HDC dc = maskCanvas->Handle();
  if (dc != nullptr) {
    ::SetBkMode(dc, TRANSPARENT);
    // The mask has its own origin: for rect (4, 4, 94, 25) it is 90 x 21 with the text at (0, 0),
    // and the step below lays it over the layer at (4, 4).
    RECT r{0, 0, width, height};
    DrawTextOf(dc, text, &r, format);
  }
  ApplyMaskAlpha(ViewOf(layer), ToPixelRect(rect), ViewOf(&mask));
}

template <class Char>
void PaintPlain(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect, unsigned format,
                bool asLayer, bool useAlphaBlend) {
  vcl::TCanvas* target = bitmap != nullptr ? bitmap->Canvas() : canvas;
  ORVO_ASSERT(target != nullptr);
  // GDI smooths the glyph edges against the pixels already there, so this case needs no layer.
  if (!asLayer && !useAlphaBlend) {
    HDC dc = target->Handle();
    if (dc == nullptr) return;
    ::SetBkMode(dc, TRANSPARENT);
    // DrawText wants a RECT it may change; the caller's rect is const.
    RECT r = rect.ToRECT();
    DrawTextOf(dc, text, &r, format);
    return;
  }
  if (asLayer && bitmap != nullptr) {
    RenderLayer(bitmap, rect, text, format);
    return;
  }
  // Left over are a layer for a canvas and alpha blending onto either kind of target; both need
  // the layer built apart.
  vcl::TBitmap layer;
  layer.SetPixelFormat(vcl::pf32bit);
  layer.SetSize(rect.Width(), rect.Height());
  // RenderLayer takes typeface and text colour from the layer's own font, so they must be set
  // before the call.
  layer.Canvas()->Font().Assign(target->Font());
  RenderLayer(&layer, vcl::TRect{0, 0, rect.Width(), rect.Height()}, text, format);
  if (asLayer)
    CopyBitmapToCanvas(canvas, rect, &layer, vcl::TPoint{0, 0});
  else if (bitmap != nullptr)
    AlphaBlendBitmapClipped(bitmap, rect, &layer, vcl::TPoint{0, 0}, 255);
  else
    AlphaBlendBitmapToCanvas(canvas, rect, &layer, vcl::TPoint{0, 0}, 255);
}

template <class Char>
void CalcPlain(vcl::TCanvas* canvas, const Char* text, vcl::TRect& rect, unsigned format) {
  HDC dc = canvas->Handle();
  // Without a device context rect stays as the caller passed it.
  if (dc == nullptr) return;
  RECT r = rect.ToRECT();
  // DT_CALCRECT measures without drawing. The width passed in matters with DT_WORDBREAK: lines
  // break at it and the height grows, while a single line moves the right edge to fit the text.
  DrawTextOf(dc, text, &r, format | DT_CALCRECT);
  rect = vcl::TRect::FromRECT(r);
}

}  // namespace

TTextPainter::~TTextPainter() = default;

void TTextPainter::PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format,
                             bool asLayer, bool useAlphaBlend) {
  PaintPlain(canvas, nullptr, text, rect, format, asLayer, useAlphaBlend);
}

void TTextPainter::PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect, unsigned format,
                             bool asLayer, bool useAlphaBlend) {
  PaintPlain(canvas, nullptr, text, rect, format, asLayer, useAlphaBlend);
}

void TTextPainter::PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format,
                             bool asLayer, bool useAlphaBlend) {
  PaintPlain(nullptr, bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void TTextPainter::PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect, unsigned format,
                             bool asLayer, bool useAlphaBlend) {
  PaintPlain(nullptr, bitmap, text, rect, format, asLayer, useAlphaBlend);
}

void TTextPainter::CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format) {
  CalcPlain(canvas, text, rect, format);
}

void TTextPainter::CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format) {
  CalcPlain(canvas, text, rect, format);
}

// Does nothing, so that giving back the shared painter leaves it usable for its other users; the
// glow painters override this to delete themselves.
void TTextPainter::Release() {}

TTextPainter* SharedTextPainter() {
  static TTextPainter* shared = new TTextPainter;  // never destroyed, by design
  return shared;
}

// The layer must be 32-bit and its canvas font set, colour included, before the call. Its brush is
// left in the text colour.
void RenderTextLayer(vcl::TBitmap* layer, const vcl::TRect& rect, const char* text, unsigned format) {
  RenderLayer(layer, rect, text, format);
}

void RenderTextLayer(vcl::TBitmap* layer, const vcl::TRect& rect, const wchar_t* text, unsigned format) {
  RenderLayer(layer, rect, text, format);
}

}  // namespace gs
