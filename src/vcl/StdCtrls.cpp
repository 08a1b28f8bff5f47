#include "vcl/StdCtrls.h"

#include "system/UniqueHandle.h"
#include "vcl/VclMessages.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) { StoreBounds(0, 0, 75, 25); }

void TButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= BS_PUSHBUTTON | WS_TABSTOP;
  params.WinClassName = L"BUTTON";
}

void TButton::WndProc(TMessage& msg) {
  if (msg.Msg == CN_COMMAND) {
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
  AdjustSize();
}

DWORD TLabel::TextStyle() const {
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
  if (HandleAllocated()) {
    const DWORD textBits = SS_TYPEMASK | SS_ELLIPSISMASK | SS_NOTIFY | SS_NOPREFIX;
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_STYLE));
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

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == m_bAutoSize) return;
  m_bAutoSize = autoSize;
  AdjustSize();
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
  if (!m_bAutoSize || m_bAdjusting) return;
  m_bAdjusting = true;
  HDC dc = ::GetDC(nullptr);
  RECT r{0, 0, Width(), 0};
  {
    rook::SelectObjectScope font(dc, GetSharedFont(Font()));
    const std::wstring text = Caption().empty() ? std::wstring(L" ") : Caption();
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    format |= m_bWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  }
  ::ReleaseDC(nullptr, dc);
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

}  // namespace vcl
