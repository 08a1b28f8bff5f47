#pragma once
// The root widget of a skinned button: chooses which state to show (Disabled, Sunken, Hovered or
// Raised), draws that state's image with the caption in that state's effect, tracks the pressed state,
// and can take only its opaque pixels as hits. The image of each state with its caption drawn is kept
// for the next paints until the image, the caption or its effect changes. With the plain face (high
// contrast) it draws the same states in the system's colours instead of the images.

#include <array>
#include <memory>
#include <string>

#include "gui/widget/GsButtonAppearance.h"
#include "gui/widget/GsButtonOuterGlowTextEffect.h"
#include "gui/widget/WdgCustomControl.h"

namespace gs {

// What a captionless button shows on its plain face in place of its image's symbol.
enum class PlainGlyph { kNone, kClose, kMinimize, kFolder };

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
  // Held down by the keyboard (Space): shown as pressed wherever the pointer is.
  bool KeyPressed() const { return m_bKeyPressed; }
  void SetKeyPressed(bool pressed);
  // The button has the focus and focus marks are shown: shown as Focused while nothing else applies.
  // Stored only: the control sets it before each paint.
  bool FocusMark() const { return m_bFocusMark; }
  void SetFocusMark(bool mark);
  // The state to show now: Disabled when not enabled, else Sunken when pressed with the pointer inside
  // or held by the keyboard, else Hovered with the pointer inside, else Focused with the focus mark, else
  // Raised.
  int VisibleState() const;

  // Draws a plain face in the system's colours instead of the state images: over the Raised image's
  // visible extent, button face with a frame and the caption in button text; hovered or pressed, the
  // highlight colours; disabled, gray text; the focus mark a doubled frame with a dotted rectangle inside
  // it (only the dotted one while hovered). The size and the caption's place stay the images'.
  bool PlainFace() const { return m_bPlainFace; }
  void SetPlainFace(bool plain);
  PlainGlyph Glyph() const { return m_glyph; }
  void SetGlyph(PlainGlyph glyph);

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
  // Everything a state's image with its caption depends on.
  struct StateLook {
    unsigned imageGeneration = 0;
    std::wstring caption;
    std::wstring fontName;
    int fontHeight = 0;
    vcl::TColor fontColor = 0;
    uint8_t opacity = 0;
    uint32_t radius = 0;
    uint8_t spread = 0;
    vcl::TColor glowColor = 0;
    vcl::TPoint offset;
    vcl::TRect textRect;
    unsigned flags = 0;
    bool enabled = true;
    bool operator==(const StateLook& o) const;
  };
  struct RenderedState {
    StateLook look;
    vcl::TBitmap image;
    bool valid = false;
  };

  // A new Raised image resizes the widget to it (and so, through OnResize, its control).
  void ImageChanged(int index);
  // The state's image with the caption drawn into it, made again only when something it shows changed.
  vcl::TBitmap* StateImage(int state);
  void PaintPlain(vcl::TBitmap* bitmap, const vcl::TRect& rect);
  // The Raised image's pixels that are not fully transparent: their bounding box (all of the widget
  // without an image).
  vcl::TRect FaceRect();

  std::unique_ptr<GsButtonAppearance> m_appearance;
  std::unique_ptr<GsButtonOuterGlowTextEffect> m_textEffect;
  int m_state = bsRaised;
  bool m_bPressed = false;
  bool m_bKeyPressed = false;
  bool m_bFocusMark = false;
  unsigned m_imageGeneration = 0;  // counts the changes of the state images
  bool m_bPlainFace = false;
  PlainGlyph m_glyph = PlainGlyph::kNone;
  unsigned m_faceGeneration = ~0u;  // the image generation m_faceRect was measured on
  vcl::TRect m_faceRect;
  std::array<RenderedState, bsFocused + 1> m_rendered;
};

}  // namespace gs
