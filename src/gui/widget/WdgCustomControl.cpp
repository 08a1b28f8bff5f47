/*
 * Places and draws a widget's caption. DrawCaption takes the rectangle left by the margins and the
 * DrawText flags built from alignment, layout and word wrap, then hands both to the painter the
 * derived class returns for the state. Wrapped text takes an extra measuring pass.
 */
#include "gui/widget/WdgCustomControl.h"

namespace gs {

WdgCustomControl::WdgCustomControl() : m_textMargins(std::make_unique<GsTextMargins>()) {}

WdgCustomControl::~WdgCustomControl() = default;

void WdgCustomControl::SetTextMargins(GsTextMargins* margins) {
  if (margins != nullptr && margins != m_textMargins.get()) m_textMargins->Assign(margins);
}

vcl::TRect WdgCustomControl::TextRect() const {
  return vcl::TRect{m_textMargins->Left(), m_textMargins->Top(), Width() - m_textMargins->Right(),
                    Height() - m_textMargins->Bottom()};
}

unsigned WdgCustomControl::TextFlags() const {
  unsigned flags = 0;
  if (m_alignment == vcl::taRightJustify)
    flags |= DT_RIGHT;
  else if (m_alignment == vcl::taCenter)
    flags |= DT_CENTER;
  if (m_layout == vcl::tlCenter)
    flags |= DT_VCENTER;
  else if (m_layout == vcl::tlBottom)
    flags |= DT_BOTTOM;
  flags |= m_bWordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  return flags;
}

void WdgCustomControl::DrawCaption(vcl::TBitmap* bitmap, int state) {
  vcl::TRect rect = TextRect();
  const unsigned flags = TextFlags();
  if (!Enabled()) bitmap->Canvas()->Font().SetColor(vcl::clGrayText);
  TTextPainter* painter = CaptionPainter(state);
  // DrawText places only single lines vertically: wrapped text is measured and moved down here.
  if (m_bWordWrap && m_layout != vcl::tlTop) {
    // Measured on a copy, so the drawing keeps the full width and height of the caption's
    // rectangle.
    vcl::TRect measured = rect;
    painter->CalcTextRect(bitmap->Canvas(), Caption().c_str(), measured, flags);
    const int spare = rect.Height() - measured.Height();
    // With a rectangle 60 high and text 32 high, 28 are spare: centred text moves down 14, bottom
    // text 28. Text taller than the rectangle starts at its top.
    if (spare > 0) rect.Top += m_layout == vcl::tlCenter ? spare / 2 : spare;
  }
  painter->PaintText(bitmap, Caption().c_str(), rect, flags, false, true);
}

}  // namespace gs
