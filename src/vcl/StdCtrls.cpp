/*
 * Implements button, label and edit controls on top of the system's BUTTON, STATIC and EDIT window
 * classes, and a second label that has no window and draws itself on a canvas. The windowed
 * controls choose class and style in CreateParams and turn notifications arriving in WndProc into
 * Click or colours. Both labels can size themselves: a change of caption, font or wrapping
 * measures the text with DT_CALCRECT and passes the result to SetBounds. Since new bounds can call
 * for measuring again, each label holds m_bAdjusting during that step.
 */
#include "vcl/StdCtrls.h"

#include <oleacc.h>

#include "system/UniqueHandle.h"
#include "vcl/VclMessages.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) { StoreBounds(0, 0, 75, 25); }

void TButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // The base fills params first; its style bits are kept and only the class name is replaced.
  params.Style |= BS_PUSHBUTTON | WS_TABSTOP;
  params.WinClassName = L"BUTTON";
}

void TButton::WndProc(TMessage& msg) {
  if (msg.Msg == CN_COMMAND) {
    // The high word of WParam carries the notification code; other codes are swallowed without
    // reaching the base.
    if (HIWORD(msg.WParam) == BN_CLICKED) Click();
    msg.Result = 0;
    return;
  }
  TWinControl::WndProc(msg);
}

// ---------------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner) : TWinControl(owner) {
  StoreBounds(0, 0, 65, 13);
  StoreAutoSize(true);
  AdjustSize();
}

DWORD TLabel::TextStyle() const {
  // Without SS_NOTIFY a static control sends no STN_CLICKED, and Click would not run. SS_NOPREFIX
  // shows "&" as typed, matching DT_NOPREFIX in AdjustSize.
  DWORD style = SS_NOTIFY | SS_NOPREFIX;
  style |= m_bWordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
  if (m_bEndEllipsis) style |= SS_ENDELLIPSIS;
  return style;
}

void TLabel::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= TextStyle();
  params.WinClassName = L"STATIC";
}

void TLabel::UpdateStyle() {
  // Before the window exists there is nothing to patch: CreateParams will take the same bits from
  // TextStyle.
  if (HandleAllocated()) {
    const DWORD textBits = SS_TYPEMASK | SS_ELLIPSISMASK | SS_NOTIFY | SS_NOPREFIX;
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_STYLE));
    // The static type is a number within SS_TYPEMASK, not a set of flags. SS_LEFT is 0, so without
    // clearing the mask first, SS_LEFTNOWORDWRAP would survive turning wrapping on.
    style = (style & ~textBits) | TextStyle();
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    Invalidate();
  }
  AdjustSize();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == m_bTransparent) return;
  m_bTransparent = transparent;
  Invalidate();
}

void TLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == m_bWordWrap) return;
  m_bWordWrap = wordWrap;
  UpdateStyle();
}

void TLabel::SetEndEllipsis(bool endEllipsis) {
  if (endEllipsis == m_bEndEllipsis) return;
  m_bEndEllipsis = endEllipsis;
  UpdateStyle();
}

void TLabel::FontChanged() {
  TWinControl::FontChanged();
  AdjustSize();
}

void TLabel::CaptionChanged() {
  TWinControl::CaptionChanged();
  AdjustSize();
}

void TLabel::BoundsChanged() {
  TWinControl::BoundsChanged();
  // A wrapped label given a new width re-flows its text to a new height.
  if (m_bWordWrap) AdjustSize();
}

void TLabel::AdjustSize() {
  // The flag stops the recursion when SetBounds leads back here through BoundsChanged.
  if (!AutoSize() || m_bAdjusting) return;
  m_bAdjusting = true;
  // The screen's DC is used, so the label can be measured before it has a window.
  HDC dc = ::GetDC(nullptr);
  // The width given here is the line width for wrapped text; for a single line DrawText replaces
  // it with the measured one.
  RECT r{0, 0, Width(), 0};
  {
    rook::SelectObjectScope font(dc, GetSharedFont(Font()));
    // A space stands in for an empty caption so that the label keeps the height of one line,
    // although its width becomes 0 below unless it is kept.
    const std::wstring text = Caption().empty() ? std::wstring(L" ") : Caption();
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    format |= m_bWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  }
  ::ReleaseDC(nullptr, dc);
  // Wrapping needs the width as its input, and an ellipsis would never appear if the label grew to
  // fit. A 65 wide label whose text measures 120 becomes 120 wide, but stays at 65 with either
  // option.
  const bool keepWidth = m_bWordWrap || m_bEndEllipsis;
  const int width = keepWidth ? Width() : (Caption().empty() ? 0 : r.right - r.left);
  SetBounds(Left(), Top(), width, r.bottom - r.top);
  m_bAdjusting = false;
}

void TLabel::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(msg.WParam);
      ::SetTextColor(dc, ColorToRGB(Font().Color()));
      // The static control fills its own rectangle with the brush returned here, and the parent does not
      // paint beneath a child (WS_CLIPCHILDREN): a null brush would leave that rectangle unpainted. Our
      // forms have a plain face-coloured background, so a transparent label fills with that colour.
      if (m_bTransparent) {
        ::SetBkMode(dc, TRANSPARENT);
      } else {
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      }
      // The system owns this brush, so nobody has to delete it.
      msg.Result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
      return;
    }
    case CN_COMMAND:
      if (HIWORD(msg.WParam) == STN_CLICKED) Click();
      msg.Result = 0;
      return;
    default:
      break;
  }
  TWinControl::WndProc(msg);
}

// ---------------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) { StoreBounds(0, 0, 121, 21); }

void TEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // ES_AUTOHSCROLL lets the text run on past the visible width.
  params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  params.WinClassName = L"EDIT";
}

// ---------------------------------------------------------------------------------------------------
// TCustomLabel

namespace {

constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;

}  // namespace

long TCustomLabel::AccessibleRole() const { return ROLE_SYSTEM_STATICTEXT; }

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  // csOpaque goes together with filling the whole rectangle in Paint; SetTransparent switches
  // both.
  SetControlStyle(ControlStyle() | csOpaque);
  StoreBounds(0, 0, 65, 17);
  StoreAutoSize(true);
}

UINT TCustomLabel::AlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

UINT TCustomLabel::EllipsisFlag(TEllipsisPosition position) {
  switch (position) {
    case epPathEllipsis:
      return DT_PATH_ELLIPSIS;
    case epEndEllipsis:
      return DT_END_ELLIPSIS;
    case epWordEllipsis:
      return DT_WORD_ELLIPSIS;
    default:
      return 0;
  }
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == m_alignment) return;
  m_alignment = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
  if (layout == m_layout) return;
  m_layout = layout;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == m_bWordWrap) return;
  m_bWordWrap = wordWrap;
  // Wrapping alters the measured size, unlike alignment, layout or colour, whose setters only
  // repaint.
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool transparent) {
  if (transparent == m_bTransparent) return;
  m_bTransparent = transparent;
  SetControlStyle(transparent ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
  Invalidate();
}

void TCustomLabel::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show) {
  if (show == m_bShowAccelChar) return;
  m_bShowAccelChar = show;
  // The size depends on this: "&File" measures as "File" when the prefix is interpreted and one
  // character longer when it is not.
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition position) {
  if (position == m_ellipsisPosition) return;
  m_ellipsisPosition = position;
  Invalidate();
}

void TCustomLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::CaptionChanged() {
  AdjustBounds();
  Invalidate();
}

// Serves both measuring and drawing, so the two use the same text, font and flags. With
// DT_CALCRECT nothing is painted and rect receives the measured size; otherwise rect is left as it
// was.
void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  std::wstring text = GetLabelText();
  // An empty label still measures one line high.
  if ((flags & DT_CALCRECT) != 0 && (text.empty() || (m_bShowAccelChar && text == L"&"))) text += L' ';
  if (!m_bShowAccelChar) flags |= DT_NOPREFIX;
  flags |= EllipsisFlag(m_ellipsisPosition);
  TCanvas* canvas = Canvas();
  // Copied afresh on each call, because drawing a disabled label leaves the shadow colour in the
  // canvas font.
  canvas->Font().Assign(Font());
  RECT r = rect.ToRECT();
  // Measuring skips this, so enabling or disabling does not change the label's size.
  if (!Enabled() && (flags & DT_CALCRECT) == 0) {
    // The engraved look of disabled text: a light copy one pixel down and right, the shadow over it.
    ::OffsetRect(&r, 1, 1);
    canvas->Font().SetColor(clBtnHighlight);
    ::DrawTextW(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags);
    ::OffsetRect(&r, -1, -1);
    canvas->Font().SetColor(clBtnShadow);
  }
  ::DrawTextW(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags);
  if ((flags & DT_CALCRECT) != 0) rect = TRect::FromRECT(r);
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client{0, 0, Width(), Height()};
  if (!m_bTransparent) {
    canvas->Brush().SetColor(m_color);
    canvas->Brush().SetStyle(bsSolid);
    canvas->FillRect(client);
  }
  // Set after the fill, so the text is drawn without a background of its own.
  canvas->Brush().SetStyle(bsClear);
  TRect rect = client;
  const UINT flags = DT_EXPANDTABS | (m_bWordWrap ? DT_WORDBREAK : 0) | AlignmentFlag(m_alignment);
  // The text is measured first and the whole rectangle moved, as DrawText centres vertically only
  // for single lines. At height 40 with text 13 high, centring shifts by 13 and bottom layout by
  // 27. Text taller than the label gives a negative shift and loses its upper part.
  if (m_layout != tlTop) {
    TRect measured = rect;
    DoDrawText(measured, flags | DT_CALCRECT);
    const int shift = m_layout == tlBottom ? Height() - measured.Bottom : (Height() - measured.Bottom) / 2;
    rect.Top += shift;
    rect.Bottom += shift;
  }
  DoDrawText(rect, flags);
}

void TCustomLabel::BoundsChanged() {
  TGraphicControl::BoundsChanged();
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  // While properties are still being read, measuring would act on half-set values and overwrite
  // the bounds.
  if ((ComponentState() & csReading) != 0 || !AutoSize() || m_bAdjusting) return;
  m_bAdjusting = true;
  TRect rect{0, 0, Width(), Height()};
  HDC dc = ::GetDC(nullptr);
  // The canvas borrows the screen's DC for measuring and must let go of it before ReleaseDC.
  Canvas()->SetHandle(dc);
  // No alignment flag is passed, so rect.Left stays 0 and rect.Right is the text width.
  DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (m_bWordWrap ? DT_WORDBREAK : 0));
  Canvas()->SetHandle(nullptr);
  ::ReleaseDC(nullptr, dc);
  int left = Left();
  // Keeps the right edge in place: at left 100 and width 65, text 40 wide moves left to 125, and
  // the edge remains at 165.
  if (m_alignment == taRightJustify) left += Width() - rect.Right;
  SetBounds(left, Top(), rect.Right, rect.Bottom);
  m_bAdjusting = false;
}

}  // namespace vcl
