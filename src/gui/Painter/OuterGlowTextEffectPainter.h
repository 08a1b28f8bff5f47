#pragma once
// The text painter of one caption effect: draws in the effect's font with the effect's glow.

#include "gui/Painter/OuterGlowTextPainter.h"
#include "gui/Painter/TextPainter.h"
#include "vcl/Graphics.h"

namespace gs {

// What the painter needs of the effect it serves; the caption effect of the skinned controls
// (GsTextRadiationEffect) implements it. Its glow parameters live in the glow painter, whose offset is
// also the offset of the text (OffsetX and OffsetY of the effect).
class GsTextEffectSettings {
public:
  virtual vcl::TFont& Font() = 0;
  virtual TOuterGlowTextPainter& GlowPainter() = 0;

protected:
  ~GsTextEffectSettings() = default;
};

class GsOuterGlowTextEffectPainter : public TTextPainter {
public:
  // The effect owns the painter and outlives it.
  explicit GsOuterGlowTextEffectPainter(GsTextEffectSettings& effect);
  ~GsOuterGlowTextEffectPainter() override;

  // The canvas's font becomes the effect's, then the glow painter draws.
  void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TCanvas* canvas, const wchar_t* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  // With an offset, the glow painter draws into a copy of the bitmap at rect moved by the offset, and
  // rect of the copy is copied back: what the shift pushes beyond rect is cut off. The glow moves by the
  // offset once more, since the offset is also the glow's.
  void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void PaintText(vcl::TBitmap* bitmap, const wchar_t* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                 bool useAlphaBlend) override;
  void CalcTextRect(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, unsigned format) override;
  void CalcTextRect(vcl::TCanvas* canvas, const wchar_t* text, vcl::TRect& rect, unsigned format) override;

private:
  template <class Char>
  void PaintOnBitmap(vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect, unsigned format, bool asLayer,
                     bool useAlphaBlend);

  GsTextEffectSettings& m_effect;
};

}  // namespace gs
