// Drawing a skinned control with its children into one bitmap that stands for an ancestor's surface.

#include <gtest/gtest.h>

#include <windows.h>

#include "SkinTestForm.h"
#include "gui/widget/GsButton.h"
#include "gui/widget/GsEdit.h"
#include "gui/widget/GsLabel.h"

using namespace gs;
using namespace orvotest;

namespace {

constexpr COLORREF kParent = RGB(200, 0, 0);
constexpr COLORREF kChild = RGB(0, 0, 200);
constexpr COLORREF kHidden = RGB(0, 200, 0);
constexpr COLORREF kLabel = RGB(255, 255, 0);

class Composition : public SkinTestForm {
protected:
  void SetUp() override {
    SkinTestForm::SetUp();
    m_parent = NewButton(m_form, 20, 10, 100, 40, kParent);
    m_child = NewButton(m_parent, 10, 5, 30, 20, kChild);
    m_hidden = NewButton(m_parent, 60, 5, 20, 10, kHidden);
    m_hidden->SetVisible(false);
    m_overhang = NewButton(m_parent, 90, 30, 30, 20, kChild);  // reaches past the parent's corner
    m_label = new GsLabel(m_form);
    m_label->SetParent(m_parent);
    m_label->Font().SetName(L"Arial");
    m_label->Font().SetHeight(15);
    m_label->Font().SetColor(static_cast<vcl::TColor>(kLabel));
    m_label->SetTransparent(true);
    m_label->SetCaption(L"MMM");
    m_label->SetLeft(45);
    m_label->SetTop(20);
    m_surface.SetPixelFormat(vcl::pf32bit);
    m_surface.SetSize(200, 100);
    // The surface's origin already places the ancestor's client area.
    ::SetViewportOrgEx(m_surface.Canvas()->Handle(), 5, 5, nullptr);
  }
  GsButton* NewButton(vcl::TWinControl* parent, int left, int top, int width, int height, COLORREF color) {
    auto* button = new GsButton(m_form);
    button->SetParent(parent);
    button->SetLeft(left);
    button->SetTop(top);
    button->Appearance()->SetRaised(SolidImage(width, height, color).get());
    return button;
  }
  // A point of the surface, in the parent button's own coordinates.
  COLORREF At(int x, int y) { return PixelOf(m_surface, 5 + 20 + x, 5 + 10 + y); }
  bool LabelInk() {
    for (int y = 20; y < 20 + m_label->Height(); ++y)
      for (int x = 45; x < 45 + m_label->Width(); ++x)
        if (At(x, y) == kLabel) return true;
    return false;
  }

  GsButton* m_parent = nullptr;
  GsButton* m_child = nullptr;
  GsButton* m_hidden = nullptr;
  GsButton* m_overhang = nullptr;
  GsLabel* m_label = nullptr;
  vcl::TBitmap m_surface;
};

TEST_F(Composition, ControlAndVisibleChildrenAtTheirPlacesClippedToTheControl) {
  m_parent->ComposeInto(&m_surface, true, false);
  EXPECT_EQ(kParent, At(2, 2));
  EXPECT_EQ(kChild, At(10 + 2, 5 + 2));
  EXPECT_EQ(kParent, At(60 + 2, 5 + 2));  // the invisible child is left out
  EXPECT_TRUE(LabelInk());
  EXPECT_EQ(kChild, At(99, 39));
  EXPECT_EQ(0u, At(100, 39));  // the overhanging child is cut at the parent's edge
  EXPECT_EQ(0u, At(-1, -1));
  // The surface's origin and clip region are as they were.
  POINT origin{};
  ::GetViewportOrgEx(m_surface.Canvas()->Handle(), &origin);
  EXPECT_EQ(5, origin.x);
  EXPECT_EQ(5, origin.y);
  HRGN clip = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(0, ::GetClipRgn(m_surface.Canvas()->Handle(), clip));
  ::DeleteObject(clip);
}

TEST_F(Composition, ForceTakesInvisibleControlsAndWithoutChildrenOnlyTheControlIsDrawn) {
  m_parent->ComposeInto(&m_surface, true, true);
  EXPECT_EQ(kHidden, At(60 + 2, 5 + 2));

  vcl::TBitmap alone;
  alone.SetPixelFormat(vcl::pf32bit);
  alone.SetSize(200, 100);
  m_parent->ComposeInto(&alone, false, false);
  EXPECT_EQ(kParent, PixelOf(alone, 20 + 12, 10 + 7));  // no child over it

  vcl::TBitmap none;
  none.SetPixelFormat(vcl::pf32bit);
  none.SetSize(200, 100);
  m_parent->SetVisible(false);
  m_parent->ComposeInto(&none, true, false);
  EXPECT_EQ(0u, PixelOf(none, 20 + 2, 10 + 2));
}

TEST_F(Composition, ChildrenAloneMovedBackByAnOffset) {
  vcl::TBitmap children;
  children.SetPixelFormat(vcl::pf32bit);
  children.SetSize(200, 100);
  m_parent->ComposeChildren(&children, vcl::TPoint{5, 2}, false);
  EXPECT_EQ(kChild, PixelOf(children, 10 - 5 + 2, 5 - 2 + 2));
  EXPECT_EQ(kHidden, PixelOf(children, 60 - 5 + 2, 5 - 2 + 2));  // every child, visible or not
  EXPECT_EQ(0u, PixelOf(children, 0, 0));                        // the parent itself is not drawn
}

TEST_F(Composition, EditCopiesItsRenderingOpaqueIntoTheSurface) {
  auto* edit = new GsEdit(m_form);
  edit->SetParent(m_parent);
  edit->SetBounds(5, 28, 40, 20);
  edit->SetCaption(L"C:\\");
  m_parent->ComposeInto(&m_surface, true, false);
  const int x = 5 + 20 + 5 + 32, y = 5 + 10 + 28 + 5;  // right of the short text
  EXPECT_EQ(255, m_surface.ScanLine(y)[4 * x + 3]);
  EXPECT_EQ(::GetSysColor(COLOR_WINDOW), PixelOf(m_surface, x, y));
  // Past the parent's bottom edge nothing of it is copied.
  EXPECT_EQ(0u, PixelOf(m_surface, x, 5 + 10 + 41));

  // Not drawn without children, nor when invisible.
  vcl::TBitmap other;
  other.SetPixelFormat(vcl::pf32bit);
  other.SetSize(200, 100);
  edit->ComposeInto(&other, false, false);
  EXPECT_EQ(0, other.ScanLine(28 + 5)[4 * (5 + 20) + 3]);
  edit->SetVisible(false);
  edit->ComposeInto(&other, true, true);
  EXPECT_EQ(0, other.ScanLine(28 + 5)[4 * (5 + 20) + 3]);
}

}  // namespace
