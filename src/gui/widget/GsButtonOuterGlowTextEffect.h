#pragma once
// The caption effects of a skinned button, one per state index (see GsButtonState). Raised exists from
// the start; each other state's effect is made on first use as a copy of Raised taken then (Sunken: the
// Raised font with the glow at its defaults, shifted by (2, 2); Disabled: with a clGrayText font), so
// effects that are never used are never made.

#include <array>
#include <memory>

#include "gui/Painter/TextPainter.h"
#include "gui/widget/GsButtonAppearance.h"
#include "gui/widget/GsTextRadiationEffect.h"
#include "vcl/Classes.h"

namespace gs {

// The base of per-state caption effects.
class GsCtrlTextEffect : public vcl::TPersistent {
public:
  // The painter that draws a caption in a state.
  virtual TTextPainter* PainterFor(int state) = 0;

  vcl::TNotifyEvent OnChange;

protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

class GsButtonOuterGlowTextEffect : public GsCtrlTextEffect {
public:
  GsButtonOuterGlowTextEffect();
  ~GsButtonOuterGlowTextEffect() override;

  // Readers make a missing effect; writers copy the given effect into this set's.
  GsTextRadiationEffect* Raised() { return Effect(bsRaised); }
  GsTextRadiationEffect* Sunken() { return Effect(bsSunken); }
  GsTextRadiationEffect* Hovered() { return Effect(bsHovered); }
  GsTextRadiationEffect* Disabled() { return Effect(bsDisabled); }
  GsTextRadiationEffect* Focused() { return Effect(bsFocused); }
  GsTextRadiationEffect* Active() { return Effect(bsActive); }
  void SetRaised(GsTextRadiationEffect* effect) { SetEffect(bsRaised, effect); }
  void SetSunken(GsTextRadiationEffect* effect) { SetEffect(bsSunken, effect); }
  void SetHovered(GsTextRadiationEffect* effect) { SetEffect(bsHovered, effect); }
  void SetDisabled(GsTextRadiationEffect* effect) { SetEffect(bsDisabled, effect); }
  void SetFocused(GsTextRadiationEffect* effect) { SetEffect(bsFocused, effect); }
  void SetActive(GsTextRadiationEffect* effect) { SetEffect(bsActive, effect); }

  // Whether the state's effect has been made yet.
  bool Has(int state) const;

  // The painter of EffectFor(state).
  TTextPainter* PainterFor(int state) override;
  // The effect of a state (made if missing); any value outside 1 to 5 gives Raised.
  virtual GsTextRadiationEffect* EffectFor(int state);

protected:
  // The destination must be a GsButtonOuterGlowTextEffect: its Raised copies this Raised, then every
  // other state's effect copies this set's, both made where missing.
  void AssignTo(vcl::TPersistent* dest) override;

private:
  GsTextRadiationEffect* Effect(int state);
  void SetEffect(int state, GsTextRadiationEffect* effect);
  std::unique_ptr<GsTextRadiationEffect> NewEffect();

  std::array<std::unique_ptr<GsTextRadiationEffect>, kButtonStateCount> m_effects;
};

}  // namespace gs
