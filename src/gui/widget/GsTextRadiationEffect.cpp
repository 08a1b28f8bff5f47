/*
 * Holds one caption effect's font and glow and reports edits of either through OnChange. The glow
 * values live in the painter itself, so there is no second copy to keep in step.
 */
#include "gui/widget/GsTextRadiationEffect.h"

namespace gs {

GsTextRadiationEffect::GsTextRadiationEffect(vcl::TNotifyEvent onChange)
    : OnChange(std::move(onChange)),
      m_glow(NewOuterGlowTextPainter()),
      m_painter(std::make_unique<GsOuterGlowTextEffectPainter>(*this)) {
  // Edits made straight on the font are reported too, with the effect as the sender.
  m_font.OnChange = [this](vcl::TObject*) { Changed(); };
}

// The handler captures this, so it is detached before the members are destroyed.
GsTextRadiationEffect::~GsTextRadiationEffect() { m_font.OnChange = nullptr; }

void GsTextRadiationEffect::Changed() {
  if (OnChange) OnChange(this);
}

void GsTextRadiationEffect::SetOpacity(uint8_t value) {
  if (value == m_glow->opacity) return;
  m_glow->opacity = value;
  Changed();
}

void GsTextRadiationEffect::SetRadius(uint32_t value) {
  if (value == m_glow->radius) return;
  m_glow->radius = value;
  Changed();
}

void GsTextRadiationEffect::SetSpread(uint8_t value) {
  if (value == m_glow->spread) return;
  m_glow->spread = value;
  Changed();
}

void GsTextRadiationEffect::SetColor(vcl::TColor value) {
  if (value == m_glow->color) return;
  m_glow->color = value;
  Changed();
}

void GsTextRadiationEffect::SetRadiationX(int value) {
  if (value == m_glow->offset.X) return;
  m_glow->offset.X = value;
  Changed();
}

void GsTextRadiationEffect::SetRadiationY(int value) {
  if (value == m_glow->offset.Y) return;
  m_glow->offset.Y = value;
  Changed();
}

void GsTextRadiationEffect::SetFont(vcl::TFont* font) {
  if (font == nullptr || font == &m_font) return;
  m_font.Assign(*font);  // its change report is this effect's
}

void GsTextRadiationEffect::AssignTo(vcl::TPersistent* dest) {
  auto* effect = dynamic_cast<GsTextRadiationEffect*>(dest);
  if (effect == nullptr) AssignError();
  TOuterGlowTextPainter& to = *effect->m_glow;
  to.opacity = m_glow->opacity;
  to.radius = m_glow->radius;
  to.spread = m_glow->spread;
  to.color = m_glow->color;
  to.offset = m_glow->offset;
  // This can already trigger the destination's OnChange through its font handler, before the
  // report below; the glow values are copied first, so a listener finds them in place.
  effect->m_font.Assign(m_font);
  effect->Changed();
}

}  // namespace gs
