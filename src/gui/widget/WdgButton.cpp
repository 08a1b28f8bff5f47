#include "gui/widget/WdgButton.h"

#include "gui/graphics/BitmapBlend.h"
#include "gui/graphics/BitmapCopy.h"

namespace gs {

WdgButton::WdgButton()
    : m_appearance(std::make_unique<GsButtonAppearance>([this](vcl::TObject*, int index) { ImageChanged(index); })),
      m_textEffect(std::make_unique<GsButtonOuterGlowTextEffect>()) {}

WdgButton::~WdgButton() { m_appearance->OnChange = nullptr; }

void WdgButton::SetAppearance(GsButtonAppearance* appearance) {
  if (appearance != nullptr && appearance != m_appearance.get()) m_appearance->Assign(appearance);
}

void WdgButton::SetTextEffect(GsButtonOuterGlowTextEffect* textEffect) {
  if (textEffect != nullptr && textEffect != m_textEffect.get()) m_textEffect->Assign(textEffect);
}

void WdgButton::ImageChanged(int index) {
  if (index != bsRaised) return;
  SetWidth(m_appearance->Raised()->Width());
  SetHeight(m_appearance->Raised()->Height());
}

int WdgButton::VisibleState() const {
  if (!Enabled()) return bsDisabled;
  if (MouseInside() && m_bPressed) return bsSunken;
  if (MouseInside()) return bsHovered;
  return bsRaised;
}

bool WdgButton::HitTest(int x, int y) {
  if (!GsWidget::HitTest(x, y)) return false;
  if (TransparentHit()) return true;
  vcl::TBitmap* image = m_appearance->ImageFor(m_state);
  const int u = x - Left();
  const int v = y - Top();
  if (u < 0 || v < 0 || u >= image->Width() || v >= image->Height()) return false;
  if (image->PixelFormat() != vcl::pf32bit) return true;
  return image->ScanLine(v)[4 * u + 3] > HitAlphaLimit();
}

void WdgButton::SetEnabled(bool enabled) {
  GsWidget::SetEnabled(enabled);
  m_bPressed = false;
}

void WdgButton::Paint(vcl::TBitmap* bitmap, const vcl::TRect& rect) {
  m_state = VisibleState();
  vcl::TBitmap image;
  image.Assign(m_appearance->ImageFor(m_state));
  if (!Caption().empty()) DrawCaption(&image, m_state);
  // The image's size sets the drawn area; the widget's clip region cuts off the rest.
  const vcl::TRect dest{rect.Left, rect.Top, rect.Left + image.Width(), rect.Top + image.Height()};
  const vcl::TPoint origin{0, 0};
  if (bitmap->PixelFormat() == vcl::pf32bit) {
    if (AlphaFormat() != gafPremultiplied) PremultiplyAlpha(&image);
    if (AlphaFormat() == gafIgnored)
      CopyBitmapToBitmap(bitmap, dest, &image, origin);
    else
      AlphaBlendBitmapClipped(bitmap, dest, &image, origin, AlphaValue());
  } else if (AlphaFormat() != gafPremultiplied) {
    BlendBitmapClipped(bitmap, dest, &image, origin, AlphaValue());
  } else {
    AlphaBlendBitmapClipped(bitmap, dest, &image, origin, AlphaValue());
  }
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
  if (!m_bPressed) return;
  m_bPressed = false;
  Invalidate();
}

void WdgButton::DoMouseMove(vcl::TShiftState, int, int) {
  if ((m_bPressed && m_state != bsSunken) || (!m_bPressed && m_state != bsHovered)) Invalidate();
}

void WdgButton::DoMouseLeave() {
  if (m_state == bsRaised) return;
  m_state = bsRaised;
  Invalidate();
}

TTextPainter* WdgButton::CaptionPainter(int state) { return m_textEffect->PainterFor(state); }

}  // namespace gs
