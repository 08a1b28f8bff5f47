/*
 * Wraps the system list view, in its report layout, and the progress bar as controls of the layer.
 * Cell texts, check marks, captions and column widths live in the window itself: the row and
 * column proxies hold little more than their index and send a message for each read or write.
 * Settings such as colours, styles and the progress range are kept in the control objects, so they
 * can be set before a window exists; CreateParams and HandleCreated apply them to a new window,
 * and the setters to an existing one. The list view's WndProc passes on item changes, paints the
 * header and keeps dragged columns within their limits.
 */
#include "vcl/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "system/UniqueHandle.h"
#include "vcl/Forms.h"
#include "vcl/VclMessages.h"

namespace vcl {

namespace {

// The message returns only the length it copied, never that the text was cut, so the buffer
// doubles until the result clearly fits.
std::wstring GetCellText(HWND list, int item, int subItem) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    LVITEMW lvi{};
    lvi.iSubItem = subItem;
    lvi.pszText = buffer.data();
    lvi.cchTextMax = static_cast<int>(buffer.size());
    const int len = static_cast<int>(
        ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi)));
    // A result that fills the buffer may have been cut. With 256 characters, a length of 254 is
    // accepted, while 255 (all that fits beside the terminator) leads to another try with 512.
    if (len < static_cast<int>(buffer.size()) - 1) return std::wstring(buffer.data(), static_cast<size_t>(len));
    buffer.resize(buffer.size() * 2);
  }
}

void SetCellText(HWND list, int item, int subItem, const std::wstring& text) {
  LVITEMW lvi{};
  lvi.iSubItem = subItem;
  // The structure serves reading and writing alike, hence the non-const pointer; this message only
  // reads the text.
  lvi.pszText = const_cast<wchar_t*>(text.c_str());
  ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TListColumn

std::wstring TListColumn::Caption() const {
  wchar_t buffer[512] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = buffer;
  // Unlike GetCellText this makes a single try: a caption comes back with at most 511 characters.
  col.cchTextMax = static_cast<int>(sizeof(buffer) / sizeof(buffer[0]));
  if (!::SendMessageW(m_view->Handle(), LVM_GETCOLUMNW, static_cast<WPARAM>(m_index), reinterpret_cast<LPARAM>(&col)))
    return std::wstring();
  return buffer;
}

void TListColumn::SetCaption(const std::wstring& caption) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = const_cast<wchar_t*>(caption.c_str());
  ::SendMessageW(m_view->Handle(), LVM_SETCOLUMNW, static_cast<WPARAM>(m_index), reinterpret_cast<LPARAM>(&col));
}

int TListColumn::Width() const {
  return static_cast<int>(::SendMessageW(m_view->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(m_index), 0));
}

void TListColumn::SetWidth(int width) {
  ::SendMessageW(m_view->Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(m_index), MAKELPARAM(width, 0));
}

// A limit of 0 or less means no limit. The maximum is applied last and so wins over a larger
// minimum: with minimum 100 and maximum 80, a width of 50 becomes 100 and then 80.
int TListColumn::Clamp(int width) const {
  if (m_minWidth > 0 && width < m_minWidth) width = m_minWidth;
  if (m_maxWidth > 0 && width > m_maxWidth) width = m_maxWidth;
  return width;
}

void TListColumn::SetMinWidth(int width) {
  if (width == m_minWidth) return;
  m_minWidth = width;
  // A new limit takes effect on the present width at once; a width already within the limits is
  // not sent again.
  const int current = Width();
  if (Clamp(current) != current) SetWidth(Clamp(current));
}

void TListColumn::SetMaxWidth(int width) {
  if (width == m_maxWidth) return;
  m_maxWidth = width;
  const int current = Width();
  if (Clamp(current) != current) SetWidth(Clamp(current));
}

// ---------------------------------------------------------------------------------------------------
// TListItem

std::wstring TListItem::Caption() const { return GetCellText(m_view->Handle(), m_index, 0); }

void TListItem::SetCaption(const std::wstring& caption) { SetCellText(m_view->Handle(), m_index, 0, caption); }

bool TListItem::Checked() const {
  const auto state = static_cast<UINT>(
      ::SendMessageW(m_view->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(m_index), LVIS_STATEIMAGEMASK));
  // The state image number sits in bits 12 to 15: 1 is an empty check box, 2 a ticked one, 0 no
  // box at all. A state of 0x2000 gives 2, so the row is checked.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void TListItem::SetChecked(bool checked) { ListView_SetCheckState(m_view->Handle(), m_index, checked ? TRUE : FALSE); }

void TListItem::AddSubItem(const std::wstring& text) {
  // Counted up first because cell 0 is the caption: the first added text goes to cell 1 and is
  // read back as SubItem(0).
  ++m_subItemCount;
  SetCellText(m_view->Handle(), m_index, m_subItemCount, text);
}

std::wstring TListItem::SubItem(int i) const {
  if (i < 0 || i >= m_subItemCount) return std::wstring();
  return GetCellText(m_view->Handle(), m_index, i + 1);
}

void TListItem::SetSubItem(int i, const std::wstring& text) {
  if (i < 0) return;
  // Writing past the end extends the count. With one sub-item, SetSubItem(3) raises it to 4 and
  // fills cell 4; cells 2 and 3 read as empty, and the next AddSubItem goes to cell 5.
  if (i >= m_subItemCount) m_subItemCount = i + 1;
  SetCellText(m_view->Handle(), m_index, i + 1, text);
}

// ---------------------------------------------------------------------------------------------------
// TListView

TListView::TListView(TComponent* owner) : TWinControl(owner) { StoreBounds(0, 0, 250, 150); }

TListView::~TListView() {
  // Row and column proxies must not be reached by notifications of the window's destruction.
  BeginDestroy();
  // The window must go here, while m_columns and m_items still exist; the base destructor runs
  // only after they have been destroyed.
  DestroyHandle();
}

// The one source of the list view's own style bits, for creation and for UpdateStyle alike. Two
// flags are inverted: label editing is on unless read-only, and header clicks are off unless
// column clicks are wanted.
DWORD TListView::ListStyle() const {
  DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  if (!m_bReadOnly) style |= LVS_EDITLABELS;
  if (!m_bColumnClick) style |= LVS_NOSORTHEADER;
  return style;
}

void TListView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= ListStyle() | WS_TABSTOP;
  if (m_borderStyle == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
  params.WinClassName = WC_LISTVIEWW;
}

void TListView::SetBorderStyle(TBorderStyle style) {
  if (style == m_borderStyle) return;
  m_borderStyle = style;
  if (!HandleAllocated()) return;
  LONG_PTR exStyle = ::GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
  // Windows caches the frame, so the new edge shows only after the SetWindowPos call with
  // SWP_FRAMECHANGED below.
  exStyle = style == bsSingle ? exStyle | WS_EX_CLIENTEDGE : exStyle & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
  ::SetWindowLongPtrW(Handle(), GWL_EXSTYLE, exStyle);
  ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Extended list view styles and colours are set by messages, so they have to wait until the window
// exists.
void TListView::HandleCreated() {
  ApplyExtendedStyle();
  ApplyColors();
}

void TListView::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  ApplyColors();
}

void TListView::SetHeaderColors(TColor face, TColor text, TColor line) {
  // From here on WndProc answers the header's custom draw notifications through DrawHeader; until
  // then the system paints the header.
  m_bHeaderColors = true;
  m_headerFace = face;
  m_headerText = text;
  m_headerLine = line;
  if (!HandleAllocated()) return;
  if (HWND header = ListView_GetHeader(Handle())) ::InvalidateRect(header, nullptr, TRUE);
}

void TListView::RefreshColors() {
  // Converts the stored colours again although they have not changed, which SetColor would skip as
  // an equal value.
  ApplyColors();
  if (!HandleAllocated()) return;
  if (HWND header = ListView_GetHeader(Handle())) ::InvalidateRect(header, nullptr, TRUE);
}

void TListView::FontChanged() {
  TWinControl::FontChanged();
  // The text colour is taken from the font, but the list view holds it as a separate setting that
  // must be sent again.
  ApplyColors();
}

void TListView::ChangeScale(int to, int from) {
  // MulDiv below divides by from, so zero must not get through.
  if (to == from || to <= 0 || from <= 0) return;
  TWinControl::ChangeScale(to, from);
  for (const std::unique_ptr<TListColumn>& column : m_columns) {
    // Limits of 0 (none) and 1 stay as they are; going from 96 to 144, a limit of 50 becomes 75.
    if (column->MinWidth() > 1) column->SetMinWidth(::MulDiv(column->MinWidth(), to, from));
    if (column->MaxWidth() > 1) column->SetMaxWidth(::MulDiv(column->MaxWidth(), to, from));
    column->SetWidth(::MulDiv(column->Width(), to, from));
  }
}

// The list view keeps a separate background for its text, so both get the same colour; otherwise
// the text would stand in blocks of another shade. Without a window nothing is sent, and
// HandleCreated calls this later.
void TListView::ApplyColors() {
  if (!HandleAllocated()) return;
  const COLORREF background = ColorToRGB(m_color);
  ::SendMessageW(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(background));
  ::SendMessageW(Handle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(background));
  ::SendMessageW(Handle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font().Color())));
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

// The result is the answer to the header's notification and steers what is drawn next: first the
// whole header, then each item, then the end of painting.
LRESULT TListView::DrawHeader(const NMCUSTOMDRAW& draw) {
  HWND header = draw.hdr.hwndFrom;
  HDC dc = draw.hdc;
  switch (draw.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without these two flags the header would send neither the item stage nor the final stage
      // handled below.
      return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT: {
      RECT r = draw.rc;
      if (r.right <= r.left) return CDRF_SKIPDEFAULT;  // a hidden column
      rook::ScopedBrush face(::CreateSolidBrush(ColorToRGB(m_headerFace)));
      rook::ScopedBrush line(::CreateSolidBrush(ColorToRGB(m_headerLine)));
      ::FillRect(dc, &r, face.Get());
      // Insets and margins of the 96-dpi look, grown with the header's DPI.
      const int dpi = WindowDpi(header);
      // MulDiv rounds to the nearest: at 144 dpi the 3 pixels become 5 (from 4.5).
      const int inset = ::MulDiv(3, dpi, kDesignDpi);
      // FillRect leaves out the right and bottom edges, so this strip is exactly one pixel wide.
      RECT divider{r.right - 1, r.top + inset, r.right, r.bottom - inset};
      ::FillRect(dc, &divider, line.Get());
      RECT under{r.left, r.bottom - 1, r.right, r.bottom};
      ::FillRect(dc, &under, line.Get());
      wchar_t text[260] = {};
      HDITEMW item{};
      item.mask = HDI_TEXT;
      item.pszText = text;
      item.cchTextMax = 260;
      ::SendMessageW(header, HDM_GETITEMW, draw.dwItemSpec, reinterpret_cast<LPARAM>(&item));
      // The scope puts the previous font back on return, as the context belongs to the header.
      rook::SelectObjectScope font(dc, GetSharedFont(Font()));
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, ColorToRGB(m_headerText));
      // The system header's own text margin.
      const int margin = ::MulDiv(6, dpi, kDesignDpi);
      RECT textRect{r.left + margin, r.top, r.right - margin, r.bottom - 1};
      ::DrawTextW(dc, text, -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      // Keeps the system from painting its own item over this one.
      return CDRF_SKIPDEFAULT;
    }
    case CDDS_POSTPAINT: {
      // The header beyond its last column.
      RECT client{};
      ::GetClientRect(header, &client);
      const int count = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
      int right = 0;
      // Takes the largest right edge rather than the last item's, because item numbers need not
      // follow the order on screen. With items ending at 100 and 250 in a header 400 wide, the
      // strip from 250 to 400 is filled.
      for (int i = 0; i < count; ++i) {
        RECT item{};
        if (::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
          right = std::max(right, static_cast<int>(item.right));
      }
      if (right >= client.right) return CDRF_DODEFAULT;
      rook::ScopedBrush face(::CreateSolidBrush(ColorToRGB(m_headerFace)));
      rook::ScopedBrush line(::CreateSolidBrush(ColorToRGB(m_headerLine)));
      RECT rest{right, client.top, client.right, client.bottom - 1};
      ::FillRect(dc, &rest, face.Get());
      RECT under{right, client.bottom - 1, client.right, client.bottom};
      ::FillRect(dc, &under, line.Get());
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

void TListView::ApplyExtendedStyle() {
  // Only the bits in the mask are changed. The check box bit is in the mask even when missing from
  // the value, which is how it gets switched off.
  const DWORD mask = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
  const DWORD value = LVS_EX_FULLROWSELECT | (m_bCheckboxes ? LVS_EX_CHECKBOXES : 0);
  ::SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, mask, value);
}

void TListView::UpdateStyle() {
  if (!HandleAllocated()) return;
  // Every bit ListStyle can set is cleared first, so that a flag no longer wanted disappears; the
  // window's other bits, such as visibility, are kept.
  const DWORD bits = LVS_TYPEMASK | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_EDITLABELS | LVS_NOSORTHEADER;
  DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_STYLE));
  style = (style & ~bits) | ListStyle();
  ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
}

void TListView::SetCheckboxes(bool checkboxes) {
  if (checkboxes == m_bCheckboxes) return;
  m_bCheckboxes = checkboxes;
  if (HandleAllocated()) ApplyExtendedStyle();
}

void TListView::SetReadOnly(bool readOnly) {
  if (readOnly == m_bReadOnly) return;
  m_bReadOnly = readOnly;
  UpdateStyle();
}

void TListView::SetColumnClick(bool columnClick) {
  if (columnClick == m_bColumnClick) return;
  m_bColumnClick = columnClick;
  UpdateStyle();
}

// ListStyle already includes the report layout, so applying the styles again is enough.
void TListView::SetViewStyleReport() { UpdateStyle(); }

TListColumn* TListView::AddColumn() {
  const int index = ColumnCount();
  LVCOLUMNW col{};
  col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
  col.fmt = LVCFMT_LEFT;
  col.cx = 50;
  col.pszText = const_cast<wchar_t*>(L"");
  const int inserted = static_cast<int>(
      ::SendMessageW(Handle(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col)));
  // Every caller sets the new column up at once: a column the control did not take must not come back null.
  if (inserted != index) {
    throw Exception(L"Failed to add column " + std::to_wstring(index + 1) + L" to the list view (it answered " +
                    std::to_wstring(inserted) + L")");
  }
  // Added only once the control has accepted the column, so a proxy's place in m_columns matches
  // the control's column number, and a failure leaves the vector unchanged.
  m_columns.push_back(std::make_unique<TListColumn>(this, index));
  return m_columns.back().get();
}

TListColumn* TListView::Column(int i) {
  if (i < 0 || i >= ColumnCount()) return nullptr;
  return m_columns[static_cast<size_t>(i)].get();
}

int TListView::ItemCount() const {
  // Counting must not need a window: without one there are no rows.
  if (!HandleAllocated()) return 0;
  return static_cast<int>(::SendMessageW(const_cast<TListView*>(this)->Handle(), LVM_GETITEMCOUNT, 0, 0));
}

TListItem* TListView::AddItem() {
  HWND list = Handle();
  const int index = ItemCount();
  // The proxy exists before the row, so notifications sent during the insert already find it.
  while (static_cast<int>(m_items.size()) <= index) {
    m_items.push_back(std::make_unique<TListItem>(this, static_cast<int>(m_items.size())));
  }
  LVITEMW lvi{};
  lvi.mask = LVIF_TEXT;
  lvi.iItem = index;
  lvi.pszText = const_cast<wchar_t*>(L"");
  const int inserted = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lvi)));
  if (inserted != index) {
    // A negative answer means no row was added, so the proxy made in advance is dropped. A row
    // inserted at another position keeps its proxy, since the count did grow.
    if (inserted < 0) m_items.resize(static_cast<size_t>(index));
    return nullptr;
  }
  return m_items[static_cast<size_t>(index)].get();
}

TListItem* TListView::Item(int i) {
  if (i < 0 || i >= ItemCount()) return nullptr;
  // Proxies are made on demand: with none yet and five rows, Item(2) makes those for rows 0, 1 and
  // 2. Pointers handed out earlier stay valid when the vector grows, as it holds unique_ptr.
  while (static_cast<int>(m_items.size()) <= i) {
    m_items.push_back(std::make_unique<TListItem>(this, static_cast<int>(m_items.size())));
  }
  return m_items[static_cast<size_t>(i)].get();
}

void TListView::WndProc(TMessage& msg) {
  // CN_NOTIFY brings the list view's own notifications, while WM_NOTIFY below brings those of its
  // header.
  if (msg.Msg == CN_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    if (header->code == LVN_ITEMCHANGED && OnChange) {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(msg.LParam);
      // An item number of -1 means the change applies to all rows; the handler then gets null.
      OnChange(this, change->iItem >= 0 ? Item(change->iItem) : nullptr);
    }
    msg.Result = 0;
    return;
  }
  if (msg.Msg == WM_NOTIFY && msg.LParam != 0 && m_bHeaderColors &&
      reinterpret_cast<const NMHDR*>(msg.LParam)->code == NM_CUSTOMDRAW &&
      reinterpret_cast<const NMHDR*>(msg.LParam)->hwndFrom == ListView_GetHeader(Handle())) {
    msg.Result = DrawHeader(*reinterpret_cast<const NMCUSTOMDRAW*>(msg.LParam));
    return;
  }
  if (msg.Msg == WM_NOTIFY && msg.LParam != 0) {
    // The header is this control's own child: its notifications arrive here, not at the form.
    auto* header = reinterpret_cast<NMHEADERW*>(msg.LParam);
    // The header may send the ANSI or the wide form; the fields read here lie at the same place in
    // both. The width is valid only with HDI_WIDTH set, and the range check protects the index
    // into m_columns.
    if ((header->hdr.code == HDN_ITEMCHANGINGW || header->hdr.code == HDN_ITEMCHANGINGA) && header->pitem != nullptr &&
        (header->pitem->mask & HDI_WIDTH) && header->iItem >= 0 && header->iItem < ColumnCount()) {
      const int clamped = m_columns[static_cast<size_t>(header->iItem)]->Clamp(header->pitem->cxy);
      if (clamped != header->pitem->cxy) {
        // Not every header takes a corrected width back: refuse this step and set the limit afterwards.
        header->pitem->cxy = clamped;
        ::PostMessageW(Handle(), CM_SETCOLUMNWIDTH, static_cast<WPARAM>(header->iItem), clamped);
        // A result of 1 refuses the change. With a minimum of 80, a drag to 60 is refused and 80
        // is posted, to be set once this notification is over.
        msg.Result = 1;
        return;
      }
    }
  }
  if (msg.Msg == CM_SETCOLUMNWIDTH) {
    if (TListColumn* column = Column(static_cast<int>(msg.WParam))) {
      // The posted width is already clamped, so the header notification it causes passes the check
      // above and posts nothing further, unless the limits have changed since.
      if (column->Width() != static_cast<int>(msg.LParam)) column->SetWidth(static_cast<int>(msg.LParam));
    }
    msg.Result = 0;
    return;
  }
  TWinControl::WndProc(msg);
}

// ---------------------------------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { StoreBounds(0, 0, 150, 16); }

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = PROGRESS_CLASSW;
}

// The range goes first because the control forces a position into its current range, 0 to 100 at
// the start: a position of 300 sent before a maximum of 500 would end up as 100.
void TProgressBar::HandleCreated() {
  ::SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(m_min), static_cast<LPARAM>(m_max));
  ::SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

void TProgressBar::SetMin(int value) {
  if (value == m_min) return;
  m_min = value;
  // Sends the position again along with the range, as the control may have cut it to the old one.
  if (HandleAllocated()) HandleCreated();
}

void TProgressBar::SetMax(int value) {
  if (value == m_max) return;
  m_max = value;
  if (HandleAllocated()) HandleCreated();
}

void TProgressBar::SetPosition(int value) {
  if (value == m_position) return;
  // Stored as given, even outside the range; only the control limits what it shows, so a later,
  // wider range can still bring out the full value.
  m_position = value;
  if (HandleAllocated()) ::SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

}  // namespace vcl
