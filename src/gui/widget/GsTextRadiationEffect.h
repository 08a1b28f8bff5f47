#pragma once
// One caption effect: the font of a button state and the glow ("radiation") drawn around its glyphs,
// with the text painter that draws a caption with them.

#include <cstdint>
#include <memory>

#include "gui/Painter/OuterGlowTextEffectPainter.h"
#include "gui/Painter/OuterGlowTextPainter.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace gs {

class GsTextRadiationEffect : public vcl::TPersistent, public GsTextEffectSettings {
public:
  // onChange runs on every change of the effect (its owner's forwarding handler).
  explicit GsTextRadiationEffect(vcl::TNotifyEvent onChange);
  ~GsTextRadiationEffect() override;

  // Each writer stores and reports a change only when the value differs. RadiationX and OffsetX are one
  // value (the glow's offset X), as are RadiationY and OffsetY: the offset moves text and glow alike.
  uint8_t Opacity() const { return m_glow->opacity; }
  void SetOpacity(uint8_t value);
  uint32_t Radius() const { return m_glow->radius; }
  void SetRadius(uint32_t value);
  uint8_t Spread() const { return m_glow->spread; }
  void SetSpread(uint8_t value);
  vcl::TColor Color() const { return m_glow->color; }
  void SetColor(vcl::TColor value);
  int RadiationX() const { return m_glow->offset.X; }
  void SetRadiationX(int value);
  int RadiationY() const { return m_glow->offset.Y; }
  void SetRadiationY(int value);
  int OffsetX() const { return RadiationX(); }
  void SetOffsetX(int value) { SetRadiationX(value); }
  int OffsetY() const { return RadiationY(); }
  void SetOffsetY(int value) { SetRadiationY(value); }

  // The caption font of the state; any change of it is a change of the effect.
  vcl::TFont& Font() override { return m_font; }
  // Copies another font into this one.
  void SetFont(vcl::TFont* font);
  TOuterGlowTextPainter& GlowPainter() override { return *m_glow; }
  // Draws and measures a caption with this effect's font and glow.
  TTextPainter* Painter() { return m_painter.get(); }

  vcl::TNotifyEvent OnChange;

protected:
  void Changed();
  // The destination must be a GsTextRadiationEffect: it takes the glow settings and the font, then
  // reports its change.
  void AssignTo(vcl::TPersistent* dest) override;

private:
  vcl::TFont m_font;
  TextPainterHolder<TOuterGlowTextPainter> m_glow;
  std::unique_ptr<GsOuterGlowTextEffectPainter> m_painter;
};

}  // namespace gs
