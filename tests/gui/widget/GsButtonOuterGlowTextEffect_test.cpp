/*
 * Follows the text effects of a button's states from the moment they are made. Raised is given its
 * own settings first, and a state's effect then comes into being when its accessor or EffectFor
 * first asks for it, taking its starting values from Raised at that moment. Later tests cover the
 * change reports of a single effect and the assignment of a whole set. The order of calls matters
 * throughout: a change to Raised reaches just the states made after it.
 */
#include <gtest/gtest.h>

#include "gui/widget/GsButtonOuterGlowTextEffect.h"

using namespace gs;

namespace {

// The effect each state starts with when first used, made from a Raised effect with settings of its own.
TEST(GsButtonOuterGlowTextEffect, StatesAreMadeOnFirstUseFromRaised) {
  // Sunken is the odd one: it takes Raised's font but starts with radius 0, colour 0xBFFFFF and
  // offsets of 2. Disabled takes the glow and swaps the text colour for the system gray.
  struct Case {
    int state;
    bool glowCopied;  // the Raised glow settings; otherwise the defaults
    int offset;       // both offsets
    vcl::TColor fontColor;
  } cases[] = {
      {bsSunken, false, 2, RGB(1, 2, 3)}, {bsHovered, true, 4, RGB(1, 2, 3)}, {bsDisabled, true, 4, vcl::clGrayText},
      {bsFocused, true, 4, RGB(1, 2, 3)}, {bsActive, true, 4, RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    // A new set for each case, since an effect made for an earlier state would still be there.
    GsButtonOuterGlowTextEffect effects;
    GsTextRadiationEffect* raised = effects.Raised();
    raised->Font().SetName(L"Arial");
    raised->Font().SetHeight(15);
    raised->Font().SetColor(RGB(1, 2, 3));
    raised->SetRadius(3);
    raised->SetColor(0x123456);
    raised->SetOffsetX(4);
    raised->SetOffsetY(4);
    // Has must answer without making the effect, or the checks after EffectFor would prove
    // nothing.
    for (int s = bsSunken; s <= bsActive; ++s) EXPECT_FALSE(effects.Has(s));

    GsTextRadiationEffect* made = effects.EffectFor(c.state);
    EXPECT_TRUE(effects.Has(c.state));
    EXPECT_EQ(made, effects.EffectFor(c.state));  // made once
    EXPECT_EQ(L"Arial", made->Font().Name()) << c.state;
    EXPECT_EQ(15, made->Font().Height()) << c.state;
    EXPECT_EQ(c.fontColor, made->Font().Color()) << c.state;
    EXPECT_EQ(c.glowCopied ? 3u : 0u, made->Radius()) << c.state;
    EXPECT_EQ(c.glowCopied ? 0x123456 : 0xBFFFFF, made->Color()) << c.state;
    EXPECT_EQ(255, made->Opacity()) << c.state;
    EXPECT_EQ(c.offset, made->OffsetX()) << c.state;
    EXPECT_EQ(c.offset, made->RadiationY()) << c.state;
    for (int s = bsSunken; s <= bsActive; ++s) EXPECT_EQ(s == c.state, effects.Has(s)) << c.state;
  }
}

TEST(GsButtonOuterGlowTextEffect, CopiesAreTakenOnceAtCreation) {
  GsButtonOuterGlowTextEffect effects;
  effects.Raised()->Font().SetColor(RGB(10, 10, 10));
  GsTextRadiationEffect* hovered = effects.Hovered();
  // Changed between the two first uses: Hovered already holds 10, while Sunken is made two lines
  // further down and picks up 200.
  effects.Raised()->Font().SetColor(RGB(200, 200, 200));
  EXPECT_EQ(RGB(10, 10, 10), static_cast<COLORREF>(hovered->Font().Color()));
  EXPECT_EQ(RGB(200, 200, 200), static_cast<COLORREF>(effects.Sunken()->Font().Color()));
}

TEST(GsButtonOuterGlowTextEffect, PaintersFollowTheStateAndOthersMeanRaised) {
  GsButtonOuterGlowTextEffect effects;
  EXPECT_EQ(effects.Raised()->Painter(), effects.PainterFor(0));
  EXPECT_EQ(effects.Raised()->Painter(), effects.PainterFor(7));
  EXPECT_EQ(effects.Raised()->Painter(), effects.PainterFor(-1));
  EXPECT_EQ(effects.Sunken()->Painter(), effects.PainterFor(bsSunken));
  EXPECT_EQ(effects.Active()->Painter(), effects.PainterFor(bsActive));
}

TEST(GsTextRadiationEffect, OffsetIsTheGlowOffsetAndOnlyRealChangesReport) {
  int changes = 0;
  GsTextRadiationEffect effect([&](vcl::TObject*) { ++changes; });
  effect.SetOffsetX(3);
  EXPECT_EQ(3, effect.RadiationX());
  EXPECT_EQ(3, effect.GlowPainter().offset.X);
  EXPECT_EQ(1, changes);
  // These three values are in place already, the offset from SetOffsetX(3) and the others as
  // defaults, so the count stays at 1.
  effect.SetRadiationX(3);
  effect.SetRadius(0);
  effect.SetOpacity(255);
  EXPECT_EQ(1, changes);
  effect.SetRadius(2);
  effect.Font().SetColor(RGB(1, 1, 1));
  // One report each for the offset, the radius and the font colour, the last coming through the
  // effect's own font.
  EXPECT_EQ(3, changes);

  GsTextRadiationEffect copy(nullptr);
  copy.Assign(&effect);
  EXPECT_EQ(2u, copy.Radius());
  EXPECT_EQ(3, copy.OffsetX());
  EXPECT_EQ(RGB(1, 1, 1), static_cast<COLORREF>(copy.Font().Color()));
}

TEST(GsButtonOuterGlowTextEffect, AssignCopiesEveryStateMakingThemOnBothSides) {
  GsButtonOuterGlowTextEffect from;
  from.Raised()->SetRadius(5);
  from.Sunken()->SetRadius(1);
  GsButtonOuterGlowTextEffect to;
  to.Assign(&from);
  EXPECT_EQ(5u, to.Raised()->Radius());
  EXPECT_EQ(1u, to.Sunken()->Radius());
  // Disabled was not touched in the source; assigning makes it there from Raised, which is why it
  // arrives with radius 5 and not a default.
  EXPECT_EQ(5u, to.Disabled()->Radius());
  for (int s = bsSunken; s <= bsActive; ++s) EXPECT_TRUE(from.Has(s) && to.Has(s)) << s;
}

}  // namespace
