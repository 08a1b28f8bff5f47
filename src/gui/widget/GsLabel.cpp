#include "gui/widget/GsLabel.h"

namespace gs {

// ---------------------------------------------------------------------------------------------------
// GsRadiation

TOuterGlowTextPainter& GsRadiation::Glow() const { return m_label->GlowPainter(); }

uint8_t GsRadiation::Opacity() const { return Glow().opacity; }
uint32_t GsRadiation::Radius() const { return Glow().radius; }
uint8_t GsRadiation::Spread() const { return Glow().spread; }
vcl::TColor GsRadiation::Color() const { return Glow().color; }
int GsRadiation::X() const { return Glow().offset.X; }
int GsRadiation::Y() const { return Glow().offset.Y; }

void GsRadiation::SetOpacity(uint8_t value) {
  if (value == Glow().opacity) return;
  Glow().opacity = value;
  Changed();
}

void GsRadiation::SetRadius(uint32_t value) {
  if (value == Glow().radius) return;
  Glow().radius = value;
  Changed();
}

void GsRadiation::SetSpread(uint8_t value) {
  if (value == Glow().spread) return;
  Glow().spread = value;
  Changed();
}

void GsRadiation::SetColor(vcl::TColor value) {
  if (value == Glow().color) return;
  Glow().color = value;
  Changed();
}

void GsRadiation::SetX(int value) {
  if (value == Glow().offset.X) return;
  Glow().offset.X = value;
  Changed();
}

void GsRadiation::SetY(int value) {
  if (value == Glow().offset.Y) return;
  Glow().offset.Y = value;
  Changed();
}

// The kept text needs no reset here: DrawLabel compares the glow values with those it last
// rendered.
void GsRadiation::Changed() {
  if ((m_label->ComponentState() & vcl::csReading) != 0) return;
  m_label->AdjustBounds();
}

void GsRadiation::AssignTo(vcl::TPersistent* dest) {
  auto* radiation = dynamic_cast<GsRadiation*>(dest);
  // The next line dereferences the pointer, so this relies on AssignError leaving by an exception.
  if (radiation == nullptr) AssignError();
  TOuterGlowTextPainter& to = radiation->Glow();
  // Written directly rather than through the setters, so the destination label adjusts its bounds
  // once instead of up to six times.
  to.opacity = Glow().opacity;
  to.radius = Glow().radius;
  to.spread = Glow().spread;
  to.color = Glow().color;
  to.offset = Glow().offset;
  radiation->Changed();
}

// ---------------------------------------------------------------------------------------------------
// GsLabel

GsLabel::GsLabel(vcl::TComponent* owner)
    : vcl::TCustomLabel(owner),
      m_glowPainter(NewOuterGlowTextPainter()),
      m_radiation(std::make_unique<GsRadiation>(this)) {}

GsLabel::~GsLabel() = default;

unsigned GsLabel::TextFlags() const {
  return DT_EXPANDTABS | AlignmentFlag(Alignment()) | (WordWrap() ? DT_WORDBREAK : 0u) |
         EllipsisFlag(EllipsisPosition());
}

void GsLabel::SetPlainFace(bool plain) {
  if (plain == m_bPlainFace) return;
  m_bPlainFace = plain;
  Invalidate();
}

void GsLabel::Measure(vcl::TCanvas* canvas, vcl::TRect& rect, unsigned flags) {
  canvas->Font().Assign(Font());
  // The glow painter's measure includes the glow's extent.
  m_glowPainter->CalcTextRect(canvas, GetLabelText().c_str(), rect, flags | DT_CALCRECT);
}

// A value left out of this comparison could change without the text being rendered again, so each
// field of the struct takes part.
bool GsLabel::TextLook::operator==(const TextLook& o) const {
  return text == o.text && fontName == o.fontName && fontHeight == o.fontHeight && fontColor == o.fontColor &&
         enabled == o.enabled && opacity == o.opacity && radius == o.radius && spread == o.spread &&
         glowColor == o.glowColor && offset == o.offset && width == o.width && height == o.height && flags == o.flags;
}

void GsLabel::DrawLabel(vcl::TCanvas* canvas, const vcl::TRect& rect, unsigned flags) {
  canvas->Font().Assign(Font());
  if (!Transparent()) {
    canvas->Brush().SetStyle(vcl::bsSolid);
    canvas->Brush().SetColor(Color());
    canvas->FillRect(rect);
  }
  if (m_bPlainFace) {
    // Plain GDI text, opaque in its colour: nothing of the glow's alpha layer to keep.
    canvas->Font().SetColor(Enabled() ? vcl::clWindowText : vcl::clGrayText);
    HDC dc = canvas->Handle();
    if (dc == nullptr) return;
    ::SetBkMode(dc, TRANSPARENT);
    RECT r = rect.ToRECT();
    const std::wstring text = GetLabelText();
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    return;
  }
  const TextLook look{GetLabelText(),
                      Font().Name(),
                      Font().Height(),
                      Font().Color(),
                      Enabled(),
                      m_glowPainter->opacity,
                      m_glowPainter->radius,
                      m_glowPainter->spread,
                      m_glowPainter->color,
                      m_glowPainter->offset,
                      rect.Width(),
                      rect.Height(),
                      flags};
  // A glow moved up or left reaches beyond the rectangle: such a label is drawn directly every time.
  if (look.offset.X < 0 || look.offset.Y < 0) {
    RenderText(canvas, rect, flags);
    return;
  }
  if (!(look == m_renderedLook) || m_renderedText.Empty()) {
    m_renderedText.SetSize(0, 0);  // a new image, transparent
    m_renderedText.SetPixelFormat(vcl::pf32bit);
    m_renderedText.SetSize(rect.Width(), rect.Height());
    if (m_renderedText.Empty()) return;
    m_renderedText.Canvas()->Font().Assign(Font());
    // Over transparent black, the painters' blends leave exactly the premultiplied layer they put down.
    RenderText(m_renderedText.Canvas(), vcl::TRect{0, 0, rect.Width(), rect.Height()}, flags);
    m_renderedLook = look;
  }
  HDC to = canvas->Handle();
  HDC from = m_renderedText.Canvas()->Handle();
  if (to == nullptr || from == nullptr) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::GdiAlphaBlend(to, rect.Left, rect.Top, rect.Width(), rect.Height(), from, 0, 0, rect.Width(), rect.Height(), blend);
}

void GsLabel::RenderText(vcl::TCanvas* canvas, const vcl::TRect& rect, unsigned flags) {
  const std::wstring text = GetLabelText();
  if (Enabled()) {
    m_glowPainter->PaintText(canvas, text.c_str(), rect, flags, false, true);
    return;
  }
  TTextPainter* plain = SharedTextPainter();
  // Only the canvas font turns gray; DrawLabel assigns the label's font again before the next
  // text.
  canvas->Font().SetColor(vcl::clGrayText);
  plain->PaintText(canvas, text.c_str(), rect, flags, false, true);
  plain->Release();
}

void GsLabel::DoDrawText(vcl::TRect& rect, UINT flags) {
  // Added before the branch so that measuring and drawing use the same ellipsis setting.
  flags |= EllipsisFlag(EllipsisPosition());
  if ((flags & DT_CALCRECT) != 0)
    Measure(Canvas(), rect, flags);
  else
    DrawLabel(Canvas(), rect, flags);
}

void GsLabel::DrawPlaced(vcl::TBitmap* bitmap, vcl::TRect rect) {
  const unsigned flags = TextFlags();
  if (Layout() != vcl::tlTop) {
    vcl::TRect measured = rect;
    Measure(bitmap->Canvas(), measured, flags);
    // With a height of 40 and a measured text of 16 the spare space is 24: bottom layout shifts by
    // 24, centered by 12. Text taller than the label gives a negative shift and moves up.
    int shift = Height() - measured.Height();
    if (Layout() != vcl::tlBottom) shift /= 2;
    rect.Top += shift;
    rect.Bottom += shift;
  }
  DrawLabel(bitmap->Canvas(), rect, flags);
}

void GsLabel::PaintToBitmap(vcl::TBitmap* bitmap) {
  // Returning before SetSize leaves the bitmap's size and contents as they were.
  if (GetLabelText().empty()) return;
  bitmap->SetSize(Width(), Height());
  DrawPlaced(bitmap, vcl::TRect{0, 0, Width(), Height()});
}

void GsLabel::ComposeInto(vcl::TBitmap* bitmap, bool) {
  if (GetLabelText().empty()) return;
  DrawPlaced(bitmap, vcl::TRect{Left(), Top(), Left() + Width(), Top() + Height()});
}

}  // namespace gs
