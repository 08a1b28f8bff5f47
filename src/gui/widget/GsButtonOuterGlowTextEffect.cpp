/*
 * Keeps the caption effects of the button states and makes them on demand from Raised, which the
 * constructor creates so that there is always something to copy. Each effect is built with a
 * callback to Changed, so one OnChange serves the whole set.
 */
#include "gui/widget/GsButtonOuterGlowTextEffect.h"

namespace gs {

GsButtonOuterGlowTextEffect::GsButtonOuterGlowTextEffect() { m_effects[bsRaised] = NewEffect(); }

GsButtonOuterGlowTextEffect::~GsButtonOuterGlowTextEffect() = default;

std::unique_ptr<GsTextRadiationEffect> GsButtonOuterGlowTextEffect::NewEffect() {
  return std::make_unique<GsTextRadiationEffect>([this](vcl::TObject*) { Changed(); });
}

// The range test comes before the array access, so any int may be passed, and asking creates
// nothing.
bool GsButtonOuterGlowTextEffect::Has(int state) const {
  return state >= 0 && state < kButtonStateCount && m_effects[static_cast<size_t>(state)] != nullptr;
}

GsTextRadiationEffect* GsButtonOuterGlowTextEffect::Effect(int state) {
  // There is no range check here, so state must be 0 to 5; EffectFor maps other values to Raised
  // before calling.
  auto& slot = m_effects[static_cast<size_t>(state)];
  if (slot) return slot.get();
  GsTextRadiationEffect* raised = m_effects[bsRaised].get();
  std::unique_ptr<GsTextRadiationEffect> effect = NewEffect();
  if (state == bsSunken) {
    effect->Font().Assign(raised->Font());
    effect->SetOffsetX(2);
    effect->SetOffsetY(2);
  } else {
    effect->Assign(raised);
    if (state == bsDisabled) effect->Font().SetColor(vcl::clGrayText);
  }
  slot = std::move(effect);
  return slot.get();
}

void GsButtonOuterGlowTextEffect::SetEffect(int state, GsTextRadiationEffect* effect) {
  GsTextRadiationEffect* own = Effect(state);
  // The effect is made even when the argument is null; only the copy is skipped then, or when the
  // set is given its own effect.
  if (effect != nullptr && effect != own) own->Assign(effect);
}

GsTextRadiationEffect* GsButtonOuterGlowTextEffect::EffectFor(int state) {
  if (state >= bsSunken && state <= bsActive) return Effect(state);
  return Effect(bsRaised);
}

TTextPainter* GsButtonOuterGlowTextEffect::PainterFor(int state) { return EffectFor(state)->Painter(); }

void GsButtonOuterGlowTextEffect::AssignTo(vcl::TPersistent* dest) {
  auto* set = dynamic_cast<GsButtonOuterGlowTextEffect*>(dest);
  if (set == nullptr) AssignError();
  for (int state = bsRaised; state < kButtonStateCount; ++state) set->Effect(state)->Assign(Effect(state));
}

}  // namespace gs
