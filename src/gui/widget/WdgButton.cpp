/*
 * Turns pointer, keyboard, focus and enabled flags into one visual state and paints it, either
 * from a kept image per state or as a plain face. Input handlers only change flags and invalidate;
 * Paint then works out the state and stores it in m_state, which hit testing and the mouse
 * handlers read as what is on screen. A counter of image changes ties the appearance to both
 * caches, the rendered state images and the measured face rectangle, so a new image makes them
 * stale without clearing them.
 */
#include "gui/widget/WdgButton.h"

#include <algorithm>

#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"
#include "gui/widget/PlainFace.h"

namespace gs {

WdgButton::WdgButton()
    : m_appearance(std::make_unique<GsButtonAppearance>([this](vcl::TObject*, int index) { ImageChanged(index); })),
      m_textEffect(std::make_unique<GsButtonOuterGlowTextEffect>()) {}

// The callback holds this widget's pointer, so it is dropped before the members are destroyed; a
// change signalled during destruction would otherwise reach a widget already partly gone.
WdgButton::~WdgButton() { m_appearance->OnChange = nullptr; }

void WdgButton::SetAppearance(GsButtonAppearance* appearance) {
  // Null and the widget's own object are ignored, so the current appearance stays as it is.
  if (appearance != nullptr && appearance != m_appearance.get()) m_appearance->Assign(appearance);
}

void WdgButton::SetTextEffect(GsButtonOuterGlowTextEffect* textEffect) {
  if (textEffect != nullptr && textEffect != m_textEffect.get()) m_textEffect->Assign(textEffect);
}

void WdgButton::ImageChanged(int index) {
  // Counted before the early return: a change to any state's image must make the caches stale,
  // though only the Raised image sets the size.
  ++m_imageGeneration;
  if (index != bsRaised) return;
  SetWidth(m_appearance->Raised()->Width());
  SetHeight(m_appearance->Raised()->Height());
}

int WdgButton::VisibleState() const {
  if (!Enabled()) return bsDisabled;
  // Dragging the pointer off a pressed button only hides the press: m_bPressed stays set, so the
  // button shows Sunken again when the pointer returns.
  if ((MouseInside() && m_bPressed) || m_bKeyPressed) return bsSunken;
  if (MouseInside()) return bsHovered;
  if (m_bFocusMark) return bsFocused;
  return bsRaised;
}

void WdgButton::SetKeyPressed(bool pressed) {
  if (pressed == m_bKeyPressed) return;
  m_bKeyPressed = pressed;
  Invalidate();
}

void WdgButton::SetFocusMark(bool mark) { m_bFocusMark = mark; }

void WdgButton::SetPlainFace(bool plain) {
  if (plain == m_bPlainFace) return;
  m_bPlainFace = plain;
  Invalidate();
}

void WdgButton::SetGlyph(PlainGlyph glyph) {
  if (glyph == m_glyph) return;
  m_glyph = glyph;
  Invalidate();
}

// Measures once per image generation; the first call always measures, since the two counters start
// out different. The visible box is taken only if it covers at least two thirds of the image's
// height: in a 24-row image 16 rows pass (48 >= 48), while 15 rows leave the whole widget as the
// face.
vcl::TRect WdgButton::FaceRect() {
  if (m_faceGeneration == m_imageGeneration) return m_faceRect;
  m_faceGeneration = m_imageGeneration;
  m_faceRect = vcl::TRect{0, 0, Width(), Height()};
  vcl::TBitmap* raised = m_appearance->Raised();
  DIBSECTION dib{};
  // Read through the section itself: ScanLine would make the image's pixels, shared with the other
  // buttons of the skin, a copy of its own.
  if (raised->PixelFormat() != vcl::pf32bit || raised->Handle() == nullptr ||
      ::GetObjectW(raised->Handle(), sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBits == nullptr)
    return m_faceRect;
  ::GdiFlush();
  const int width = raised->Width();
  const int height = raised->Height();
  // A positive biHeight means that the section stores its bottom row first, so row y is found at
  // height - 1 - y.
  const bool bottomUp = dib.dsBmih.biHeight > 0;
  // Starts inside out so that the first visible pixel sets all four edges; if there is none, the
  // width stays negative and the whole widget is kept.
  vcl::TRect box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) +
                      static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * dib.dsBm.bmWidthBytes;
    for (int x = 0; x < width; ++x) {
      if (row[4 * x + 3] == 0) continue;
      box = vcl::TRect{std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                       std::max(box.Bottom, y + 1)};
    }
  }
  // A symbol alone (the title bar's buttons draw only it) stands on a face of the whole button.
  if (box.Width() > 0 && box.Height() * 3 >= height * 2) m_faceRect = box;
  return m_faceRect;
}

void WdgButton::PaintPlain(vcl::TBitmap* bitmap, const vcl::TRect& rect) {
  vcl::TRect face = FaceRect();
  // From widget coordinates to the bitmap's, where the widget starts at rect's corner.
  face = vcl::TRect{rect.Left + face.Left, rect.Top + face.Top, rect.Left + face.Right, rect.Top + face.Bottom};
  // Lines as thick as one pixel of the 96-dpi design: the face is 22 or more rows high there.
  const int line = std::max(1, face.Height() / 22);
  const bool highlighted = m_state == bsSunken || m_state == bsHovered;
  const COLORREF fill = SystemColor(highlighted ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  const COLORREF ink = SystemColor(m_state == bsDisabled ? COLOR_GRAYTEXT
                                   : highlighted         ? COLOR_HIGHLIGHTTEXT
                                                         : COLOR_BTNTEXT);
  HDC dc = bitmap->Canvas()->Handle();
  if (dc == nullptr) return;
  FillSolid(dc, face.ToRECT(), fill);
  const bool focusMark = m_bFocusMark && Enabled();
  // A highlighted face stands out by its colour; a frame in the text's colour beside it would not. The
  // focused button's frame is doubled, as visible as the dotted mark inside it.
  if (!highlighted) FrameSolid(dc, face.ToRECT(), ink, focusMark ? 2 * line : line);
  if (focusMark) {
    const int inset = 3 * line;
    FrameDotted(dc, RECT{face.Left + inset, face.Top + inset, face.Right - inset, face.Bottom - inset}, ink, line);
  }
  // Pressed, the caption moves as the skin's pressed caption does.
  const int shift = m_state == bsSunken ? line : 0;
  if (Caption().empty()) {
    const RECT box{face.Left + shift, face.Top + shift, face.Right + shift, face.Bottom + shift};
    // The stroke follows the face's height: 1 pixel for 22 rows, 2 for 30, 3 for 44.
    DrawPlainGlyph(dc, m_glyph, box, ink, std::max(1, face.Height() * 3 / 44));
    return;
  }
  vcl::TCanvas* canvas = bitmap->Canvas();
  // The Raised effect's font serves every state here, so the states differ only in colours and
  // shift, not in lettering.
  canvas->Font().Assign(&m_textEffect->EffectFor(bsRaised)->Font());
  canvas->Font().SetColor(static_cast<vcl::TColor>(ink));
  dc = canvas->Handle();
  ::SetBkMode(dc, TRANSPARENT);
  const vcl::TRect text = TextRect();
  RECT r{rect.Left + text.Left + shift, rect.Top + text.Top + shift, rect.Left + text.Right + shift,
         rect.Top + text.Bottom + shift};
  ::DrawTextW(dc, Caption().c_str(), -1, &r, TextFlags());
}

bool WdgButton::HitTest(int x, int y) {
  if (!GsWidget::HitTest(x, y)) return false;
  if (TransparentHit()) return true;
  // Tests the image of the state last painted, not the one VisibleState would give now, so hits
  // match what is on screen. The plain face is tested by the same image. Points outside the image
  // miss even if they lie inside the widget.
  vcl::TBitmap* image = m_appearance->ImageFor(m_state);
  const int u = x - Left();
  const int v = y - Top();
  if (u < 0 || v < 0 || u >= image->Width() || v >= image->Height()) return false;
  if (image->PixelFormat() != vcl::pf32bit) return true;
  return image->ScanLine(v)[4 * u + 3] > HitAlphaLimit();
}

void WdgButton::SetEnabled(bool enabled) {
  GsWidget::SetEnabled(enabled);
  // Both kinds of press are dropped so that a button disabled while held down does not come back
  // Sunken when it is enabled again.
  m_bPressed = false;
  m_bKeyPressed = false;
}

bool WdgButton::StateLook::operator==(const StateLook& o) const {
  // Every field of StateLook must be compared here; one left out would let StateImage go on
  // showing an outdated picture.
  return imageGeneration == o.imageGeneration && caption == o.caption && fontName == o.fontName &&
         fontHeight == o.fontHeight && fontColor == o.fontColor && opacity == o.opacity && radius == o.radius &&
         spread == o.spread && glowColor == o.glowColor && offset == o.offset && textRect == o.textRect &&
         flags == o.flags && enabled == o.enabled;
}

vcl::TBitmap* WdgButton::StateImage(int state) {
  StateLook look;
  look.imageGeneration = m_imageGeneration;
  look.caption = Caption();
  look.enabled = Enabled();
  // Without a caption the text fields keep their defaults, so a change of font or glow does not
  // cause a needless redraw.
  if (!look.caption.empty()) {
    GsTextRadiationEffect* effect = m_textEffect->EffectFor(state);
    look.fontName = effect->Font().Name();
    look.fontHeight = effect->Font().Height();
    look.fontColor = effect->Font().Color();
    look.opacity = effect->Opacity();
    look.radius = effect->Radius();
    look.spread = effect->Spread();
    look.glowColor = effect->Color();
    look.offset = vcl::TPoint{effect->OffsetX(), effect->OffsetY()};
    look.textRect = TextRect();
    look.flags = TextFlags();
  }
  // Each state has its own entry, so moving between Hovered and Raised reuses both pictures.
  RenderedState& rendered = m_rendered[static_cast<size_t>(state)];
  if (!rendered.valid || !(rendered.look == look)) {
    // Starts again from the bare state image; drawing onto the kept one would put the new caption
    // over the old.
    rendered.image.Assign(m_appearance->ImageFor(state));
    if (!look.caption.empty()) DrawCaption(&rendered.image, state);
    rendered.look = look;
    rendered.valid = true;
  }
  return &rendered.image;
}

void WdgButton::Paint(vcl::TBitmap* bitmap, const vcl::TRect& rect) {
  // Must come first: PaintPlain takes its colours from m_state, and the mouse handlers compare
  // against it to decide on a repaint.
  m_state = VisibleState();
  if (m_bPlainFace) {
    PaintPlain(bitmap, rect);
    return;
  }
  vcl::TBitmap* image = StateImage(m_state);
  // The image's size sets the drawn area; the widget's clip region cuts off the rest.
  const vcl::TRect dest{rect.Left, rect.Top, rect.Left + image->Width(), rect.Top + image->Height()};
  const vcl::TPoint origin{0, 0};
  if (AlphaFormat() == gafPremultiplied) {
    AlphaBlendBitmapClipped(bitmap, dest, image, origin, AlphaValue());
    return;
  }
  // Straight alpha: premultiplied on a copy for the system AlphaBlend, or the software blend.
  vcl::TBitmap copy;
  // The image belongs to the cache, and PremultiplyAlpha changes pixels in place; without a copy
  // each paint would darken its translucent pixels further.
  copy.Assign(image);
  if (bitmap->PixelFormat() != vcl::pf32bit) {
    BlendBitmapClipped(bitmap, dest, &copy, origin, AlphaValue());
    return;
  }
  PremultiplyAlpha(&copy);
  // With gafIgnored the pixels replace the target's, alpha included, instead of being blended over
  // them.
  if (AlphaFormat() == gafIgnored)
    CopyBitmapToBitmap(bitmap, dest, &copy, origin);
  else
    AlphaBlendBitmapClipped(bitmap, dest, &copy, origin, AlphaValue());
}

void WdgButton::DoMouseDown(vcl::TMouseButton button, vcl::TShiftState, int, int) {
  if (button == vcl::mbLeft && !m_bPressed) {
    m_bPressed = true;
    Invalidate();
  } else if (button != vcl::mbLeft && m_bPressed) {
    // Another button while the left one holds the press cancels it.
    m_bPressed = false;
    Invalidate();
  }
}

void WdgButton::DoMouseUp(vcl::TMouseButton, vcl::TShiftState, int, int) {
  // Releasing any button ends the press, not just the left one.
  if (!m_bPressed) return;
  m_bPressed = false;
  Invalidate();
}

void WdgButton::DoMouseMove(vcl::TShiftState, int, int) {
  // Repaints only when the picture on screen is not the one expected under the pointer, so moves
  // over a button already shown Sunken or Hovered cost nothing.
  if ((m_bPressed && m_state != bsSunken) || (!m_bPressed && m_state != bsHovered)) Invalidate();
}

void WdgButton::DoMouseLeave() {
  if (m_state == bsRaised) return;
  // Set at once so that hit tests before the next paint use the Raised image; that paint still
  // works out the real state, which may be Focused. The press is left alone.
  m_state = bsRaised;
  Invalidate();
}

TTextPainter* WdgButton::CaptionPainter(int state) { return m_textEffect->PainterFor(state); }

}  // namespace gs
