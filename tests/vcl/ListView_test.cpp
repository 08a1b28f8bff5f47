/*
 * Drives a report list view through its wrapper objects and compares the result with what the
 * native control and its header hold. Each test starts from the fixture's form and its three
 * columns, 120, 80 and 100 pixels wide, and adds the rows it needs. Checks run in both directions:
 * values set on items and columns are read from the window, and changes made in the window by
 * messages must show in the wrappers and in OnChange. The later tests drag header dividers with
 * synthetic mouse messages, with and without a replaced WindowProc.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "support/WindowProbe.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

// A shown form with a report list view of three columns and no rows.
class ListViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_app.Initialize();
    m_form = new TForm(&m_app, L"TListViewTestForm");
    m_form->SetBounds(10, 10, 500, 300);
    m_list = new TListView(m_form);
    m_list->SetParent(m_form);
    m_list->SetBounds(5, 5, 480, 280);
    m_list->SetCheckboxes(true);
    m_list->SetReadOnly(true);
    m_list->SetColumnClick(false);
    m_list->SetViewStyleReport();
    m_list->SetControlId(100);
    for (int width : {120, 80, 100}) m_list->AddColumn()->SetWidth(width);
    m_form->Show();
  }

  HWND Header() { return reinterpret_cast<HWND>(::SendMessageW(m_list->Handle(), LVM_GETHEADER, 0, 0)); }

  // Drags the right divider of a column by dx pixels, with the mouse messages a user's drag produces.
  void DragDivider(int column, int dx) {
    // Column 0 ends at x = 120, so DragDivider(0, 40) presses there, moves to 140 and 160, and
    // releases at 160, which leaves the column 160 wide.
    HWND header = Header();
    RECT rc{};
    ::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rc));
    const int y = (rc.top + rc.bottom) / 2;
    ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right, y));
    ::SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.right + dx / 2, y));
    ::SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.right + dx, y));
    ::SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(rc.right + dx, y));
    // Handles whatever the drag left in the queue, so that callers read the settled width.
    m_app.ProcessMessages();
  }

  TApplication m_app;
  TForm* m_form = nullptr;
  // Owned by m_form. A test that deletes the list must also clear this pointer.
  TListView* m_list = nullptr;
};

TEST_F(ListViewTest, AColumnTheControlDoesNotTakeThrowsInsteadOfComingBackNull) {
  // Without its header the control files a new column at 0, not at the end.
  ASSERT_TRUE(::DestroyWindow(Header()));
  std::wstring message;
  try {
    (void)m_list->AddColumn();
  } catch (const Exception& e) {
    message = e.Message();
  }
  // Position 0 means the message starts with this text; the control's answer after it is left
  // open. The number counts from one, so the fourth column is meant.
  EXPECT_EQ(0u, message.find(L"Failed to add column 4 to the list view (it answered ")) << message;
  EXPECT_EQ(3, m_list->ColumnCount());
}

TEST_F(ListViewTest, RowsLiveInTheControl) {
  const struct {
    const wchar_t* name;
    bool checked;
    std::vector<std::wstring> subItems;
  } rows[] = {
      {L"Alpha", true, {L"none", L"12.5", L"1.0", L""}},
      {L"Beta", false, {L"Installed", L"3", L"2.0", L"2.0"}},
      {L"Gamma", true, {}},
  };
  // Four sub-items and the caption need five columns, two more than the fixture makes.
  m_list->AddColumn();
  m_list->AddColumn();
  for (const auto& row : rows) {
    TListItem* item = m_list->AddItem();
    ASSERT_NE(nullptr, item);
    item->SetCaption(row.name);
    for (const auto& text : row.subItems) item->AddSubItem(text);
    item->SetChecked(row.checked);
  }
  ASSERT_EQ(3, m_list->ItemCount());
  // An index outside 0 to 2 gives null.
  EXPECT_EQ(nullptr, m_list->Item(3));
  EXPECT_EQ(nullptr, m_list->Item(-1));

  // Reads the rows from the window itself, found by its control id, so a wrapper that merely
  // remembered its values would be caught.
  orvotest::RemoteListView probe(orvotest::FindChildById(m_form->Handle(), 100));
  ASSERT_EQ(3, probe.ItemCount());
  EXPECT_EQ(5, probe.HeaderItemCount());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TListItem* item = m_list->Item(i);
    EXPECT_EQ(i, item->Index());
    EXPECT_EQ(rows[i].name, item->Caption());
    EXPECT_EQ(rows[i].name, probe.ItemText(i, 0));
    EXPECT_EQ(rows[i].checked, item->Checked());
    EXPECT_EQ(rows[i].checked, probe.Checked(i));
    // Alpha's empty last text still counts, which makes 4; Gamma has none.
    ASSERT_EQ(static_cast<int>(rows[i].subItems.size()), item->SubItemCount());
    for (size_t s = 0; s < rows[i].subItems.size(); ++s) {
      EXPECT_EQ(rows[i].subItems[s], item->SubItem(static_cast<int>(s)));
      // Column 0 is the caption, so sub-item s stands in column s + 1: "12.5" is sub-item 1 and
      // column 2.
      EXPECT_EQ(rows[i].subItems[s], probe.ItemText(i, static_cast<int>(s) + 1));
    }
  }
  m_list->Item(1)->SetSubItem(0, L"Uninstalled");
  EXPECT_EQ(L"Uninstalled", probe.ItemText(1, 1));
  m_list->Item(0)->SetChecked(false);
  EXPECT_FALSE(probe.Checked(0));
  EXPECT_EQ(120, probe.ColumnWidth(0));
}

TEST_F(ListViewTest, StylesOfACheckBoxReportList) {
  HWND list = m_list->Handle();
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(list, GWL_STYLE));
  // The view type is a value within the masked bits, not a flag, so it is compared whole.
  EXPECT_EQ(static_cast<DWORD>(LVS_REPORT), style & LVS_TYPEMASK);
  EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
  EXPECT_TRUE(style & LVS_NOSORTHEADER);
  EXPECT_FALSE(style & LVS_EDITLABELS);
  // These styles are the list view's own and come by message; GWL_EXSTYLE holds only the general
  // window ones.
  const auto ex = static_cast<DWORD>(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(ex & LVS_EX_CHECKBOXES);
  EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
  m_list->Column(1)->SetCaption(L"State");
  EXPECT_EQ(L"State", m_list->Column(1)->Caption());
  EXPECT_EQ(nullptr, m_list->Column(3));
}

TEST_F(ListViewTest, ColoursAndAFlatHeaderForASkinnedWindow) {
  // The bytes run blue, green, red from the top, as in a COLORREF: kFace is red 0x23, green 0x27,
  // blue 0x2B.
  constexpr TColor kRows = 0x161412, kText = 0xDEDEDE, kFace = 0x2B2723, kLine = 0x423A34;
  m_list->SetBorderStyle(bsNone);
  m_list->SetColor(kRows);
  m_list->Font().SetColor(kText);
  m_list->SetHeaderColors(kFace, kText, kLine);
  HWND list = m_list->Handle();
  EXPECT_FALSE(::GetWindowLongPtrW(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(static_cast<LRESULT>(kRows), ::SendMessageW(list, LVM_GETBKCOLOR, 0, 0));
  EXPECT_EQ(static_cast<LRESULT>(kRows), ::SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
  EXPECT_EQ(static_cast<LRESULT>(kText), ::SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0));

  // The header is drawn flat in the face colour, with a line at each column's right edge and beyond
  // the last column too.
  HWND header = Header();
  ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RECT first{};
  ::SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  RECT client{};
  ::GetClientRect(header, &client);
  HDC dc = ::GetDC(header);
  const int middle = (first.top + first.bottom) / 2;
  EXPECT_EQ(static_cast<COLORREF>(kFace), ::GetPixel(dc, first.right - 20, first.top + 2));
  // A RECT's right edge is exclusive, so right - 1 is the column's last pixel.
  EXPECT_EQ(static_cast<COLORREF>(kLine), ::GetPixel(dc, first.right - 1, middle));
  EXPECT_EQ(static_cast<COLORREF>(kLine), ::GetPixel(dc, first.left + 5, first.bottom - 1));
  // The columns take 300 pixels of a list 480 wide, so this point lies beyond the last one.
  EXPECT_EQ(static_cast<COLORREF>(kFace), ::GetPixel(dc, client.right - 5, client.top + 2));
  ::ReleaseDC(header, dc);

  m_list->SetBorderStyle(bsSingle);
  // Uses the handle fetched before the change, so the border must be switched on the existing
  // window.
  EXPECT_TRUE(::GetWindowLongPtrW(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(ListViewTest, OnChangeFiresForCheckChangesMadeInTheControl) {
  for (int i = 0; i < 2; ++i) m_list->AddItem()->SetCaption(L"row");
  std::vector<int> changed;
  m_list->OnChange = [&](TObject* sender, TListItem* item) {
    EXPECT_EQ(m_list, sender);
    changed.push_back(item != nullptr ? item->Index() : -1);
  };

  // Goes straight to the control and bypasses TListItem, so only the control's own notification
  // can raise OnChange.
  ListView_SetCheckState(m_list->Handle(), 1, TRUE);
  ASSERT_FALSE(changed.empty());
  // Looks at the last call only, because one check change may be reported more than once.
  EXPECT_EQ(1, changed.back());
  EXPECT_TRUE(m_list->Item(1)->Checked());

  // The space key toggles the focused row's box, as a user does it.
  ListView_SetItemState(m_list->Handle(), 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  // Drops what the focus and selection change may have reported, so that the next entries come
  // from the key.
  changed.clear();
  ::SetFocus(m_list->Handle());
  ::SendMessageW(m_list->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  ::SendMessageW(m_list->Handle(), WM_CHAR, L' ', 0);
  ::SendMessageW(m_list->Handle(), WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(m_list->Item(0)->Checked());
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(0, changed.back());
}

TEST_F(ListViewTest, ReplacedWindowProcSwallowsHeaderTracking) {
  const int before = m_list->Column(0)->Width();
  DragDivider(0, 40);
  const int dragged = m_list->Column(0)->Width();
  // Without this proof that a drag works, the unchanged width further down would show nothing.
  EXPECT_EQ(before + 40, dragged) << "a plain drag must resize the column";

  TWndMethod old = m_list->WindowProc;
  int swallowed = 0;
  m_list->WindowProc = [&](TMessage& msg) {
    // The header sends its notifications to its parent, the list, which is why they pass through
    // this WindowProc.
    if (msg.Msg == WM_NOTIFY) {
      const UINT code = reinterpret_cast<NMHDR*>(msg.LParam)->code;
      if (code == HDN_BEGINTRACKA || code == HDN_BEGINTRACKW || code == HDN_DIVIDERDBLCLICKA ||
          code == HDN_DIVIDERDBLCLICKW) {
        ++swallowed;
        // A nonzero answer to the begin-track notification forbids the drag. Passing the message
        // on to old could replace that answer.
        msg.Result = 1;
        return;
      }
    }
    old(msg);
  };
  DragDivider(0, 40);
  EXPECT_EQ(dragged, m_list->Column(0)->Width());
  EXPECT_GE(swallowed, 1);
  // The lambda refers to old and swallowed, locals of this test, while the list lives on until the
  // fixture is torn down. It must be taken out before they go.
  m_list->WindowProc = old;
}

TEST_F(ListViewTest, HeaderDragsStayWithinColumnLimits) {
  TListColumn* column = m_list->Column(1);
  column->SetMinWidth(60);
  column->SetMaxWidth(110);
  EXPECT_EQ(80, column->Width());
  DragDivider(1, 100);
  // 80 + 100 would be 180 and is held at 110; the drag back would give 10 and is held at 60.
  EXPECT_EQ(110, column->Width());
  DragDivider(1, -100);
  EXPECT_EQ(60, column->Width());

  // Width 0 with a maximum of 1 hides a column for good.
  TListColumn* hidden = m_list->Column(2);
  hidden->SetWidth(0);
  hidden->SetMinWidth(0);
  hidden->SetMaxWidth(1);
  EXPECT_EQ(0, hidden->Width());
  DragDivider(2, 50);
  EXPECT_LE(hidden->Width(), 1);
}

TEST_F(ListViewTest, DeletingTheListWithAReplacedWindowProcIsSafe) {
  m_list->AddItem()->SetCaption(L"row");
  bool calledAfterDelete = false;
  bool deleted = false;
  TWndMethod old = m_list->WindowProc;
  // Keeps its own copy of old, and both flags are declared before the deletion and outlive the
  // list. Calls that arrive while the list is being destroyed are passed on as usual; only later
  // ones count.
  m_list->WindowProc = [&, old](TMessage& msg) {
    if (deleted) calledAfterDelete = true;
    old(msg);
  };
  HWND wnd = m_list->Handle();
  delete m_list;
  deleted = true;
  m_list = nullptr;
  EXPECT_FALSE(::IsWindow(wnd));
  // The form must have dropped the list from its controls, or it would later reach for a deleted
  // object.
  EXPECT_EQ(0, m_form->ControlCount());
  EXPECT_FALSE(calledAfterDelete);
}

}  // namespace
