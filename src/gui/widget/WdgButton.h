#pragma once
// The root widget of a skinned button: chooses which state to show (Disabled, Sunken, Hovered or
// Raised), draws that state's image with the caption in that state's effect, tracks the pressed state,
// and can take only its opaque pixels as hits.

#include <memory>

#include "gui/widget/GsButtonAppearance.h"
#include "gui/widget/GsButtonOuterGlowTextEffect.h"
#include "gui/widget/WdgCustomControl.h"

namespace gs {

class WdgButton : public WdgCustomControl {
public:
  WdgButton();
  ~WdgButton() override;

  GsButtonAppearance* Appearance() const { return m_appearance.get(); }
  GsButtonOuterGlowTextEffect* TextEffect() const { return m_textEffect.get(); }
  // Copy the given objects into the widget's own.
  void SetAppearance(GsButtonAppearance* appearance);
  void SetTextEffect(GsButtonOuterGlowTextEffect* textEffect);

  // The state image last drawn.
  int State() const { return m_state; }
  bool Pressed() const { return m_bPressed; }
  // The state to show now: Disabled when not enabled, else Sunken when pressed with the pointer inside,
  // else Hovered with the pointer inside, else Raised.
  int VisibleState() const;

  // With TransparentHit off, only pixels of the current state image whose alpha exceeds HitAlphaLimit
  // hit (an image that is not 32-bit counts as opaque).
  bool HitTest(int x, int y) override;
  // Enabling or disabling also ends a press.
  void SetEnabled(bool enabled) override;
  void Paint(vcl::TBitmap* bitmap, const vcl::TRect& rect) override;
  void DoMouseMove(vcl::TShiftState shift, int x, int y) override;
  void DoMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void DoMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void DoMouseLeave() override;
  TTextPainter* CaptionPainter(int state) override;

private:
  // A new Raised image resizes the widget to it (and so, through OnResize, its control).
  void ImageChanged(int index);

  std::unique_ptr<GsButtonAppearance> m_appearance;
  std::unique_ptr<GsButtonOuterGlowTextEffect> m_textEffect;
  int m_state = bsRaised;
  bool m_bPressed = false;
};

}  // namespace gs
