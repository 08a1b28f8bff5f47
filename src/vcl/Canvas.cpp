/*
 * Draws rectangles, text and bitmaps through GDI on a device context that is handed in or made on
 * demand. Drawing and measuring start from Handle, which obtains the context and selects the font
 * and brush if they are not selected yet. A change of font or brush only drops its selection, so
 * the next Handle call puts in the new one. Drawing ends in Changed, which notifies the listener.
 */
#include "vcl/Canvas.h"

#include "vcl/Bitmap.h"

namespace vcl {

TCanvas::TCanvas() {
  m_font.OnChange = [this](TObject*) { m_fontSelection.reset(); };
  m_brush.OnChange = [this](TObject*) { m_brushSelection.reset(); };
}

// A caller's context must still exist here, because its earlier objects are selected back into it;
// TBitmapCanvas has already let go in its own destructor.
TCanvas::~TCanvas() { DeselectObjects(); }

HDC TCanvas::Handle() {
  if (m_dc == nullptr) CreateHandle();
  if (m_dc != nullptr) SelectObjects();
  return m_dc;
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == m_dc) return;
  DeselectObjects();
  m_dc = dc;
}

void TCanvas::SelectObjects() {
  if (!m_fontSelection) {
    m_fontSelection.emplace(m_dc, m_font.Handle());
    ::SetTextColor(m_dc, ColorToRGB(m_font.Color()));
  }
  if (!m_brushSelection) {
    // A null brush handle becomes the stock NULL_BRUSH, so shapes drawn directly on the context
    // stay unfilled.
    HBRUSH brush = m_brush.Handle();
    m_brushSelection.emplace(m_dc, brush != nullptr ? static_cast<HGDIOBJ>(brush) : ::GetStockObject(NULL_BRUSH));
    ::SetBkColor(m_dc, ColorToRGB(m_brush.Color()));
    ::SetBkMode(m_dc, m_brush.Style() == bsClear ? TRANSPARENT : OPAQUE);
  }
}

void TCanvas::DeselectObjects() {
  m_fontSelection.reset();
  m_brushSelection.reset();
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  if (source == nullptr) return;
  HDC target = Handle();
  HDC from = source->Handle();
  if (target == nullptr || from == nullptr) return;
  ::StretchBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), m_copyMode);
  Changed();
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->Empty()) return;
  // Source and target sizes match, so nothing is scaled: a bitmap 3 wide at x = 10 spans Left 10
  // to Right 13.
  StretchDraw(TRect{x, y, x + bitmap->Width(), y + bitmap->Height()}, bitmap);
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->Empty()) return;
  HDC target = Handle();
  HDC from = bitmap->Canvas()->Handle();
  if (target == nullptr || from == nullptr) return;
  ::SetStretchBltMode(target, COLORONCOLOR);
  ::StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), from, 0, 0, bitmap->Width(), bitmap->Height(),
               m_copyMode);
  Changed();
}

void TCanvas::FillRect(const TRect& rect) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  HBRUSH brush = m_brush.Handle();
  if (brush != nullptr) {
    const RECT r = rect.ToRECT();
    ::FillRect(dc, &r, brush);
  }
  Changed();
}

void TCanvas::TextOut(int x, int y, const std::wstring& text) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  ::TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  Changed();
}

int TCanvas::TextWidth(const std::wstring& text) {
  // Stays zero without a context, making the result 0.
  SIZE size{};
  HDC dc = Handle();
  if (dc != nullptr) ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int TCanvas::TextHeight(const std::wstring& text) {
  SIZE size{};
  HDC dc = Handle();
  if (dc != nullptr) ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cy;
}

}  // namespace vcl
