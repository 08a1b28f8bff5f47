/*
 * Drives GsButton with window messages aimed at its handle and reads the outcome from its window
 * text, its pixels or a bitmap it paints on request. NewButton supplies a button over the
 * fixture's background, and Click gives it a complete left click. The tests go through sizing,
 * modal results, caption and hint, fonts, opacity and the ways a button finds what lies beneath
 * it. Controls belong to the form or dialog passed to their constructor, so no test deletes them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "SkinTestForm.h"
#include "gui/widget/GsButton.h"
#include "gui/widget/GsImage.h"

using namespace gs;
using namespace orvotest;

namespace {

constexpr COLORREF kRaised = RGB(200, 0, 0);
constexpr COLORREF kHovered = RGB(0, 0, 200);

class GsButtonTest : public SkinTestForm {
protected:
  // The width and height only shape the raised image; the button takes its own size from that. An
  // alpha of 0 gives a button that shows nothing but its background.
  GsButton* NewButton(vcl::TWinControl* parent, int left, int top, int width = 100, int height = 40,
                      COLORREF raised = kRaised, uint8_t alpha = 255) {
    auto* button = new GsButton(m_form);
    button->SetParent(parent);
    button->SetLeft(left);
    button->SetTop(top);
    button->Appearance()->SetRaised(SolidImage(width, height, raised, alpha).get());
    button->SetInputBkgnd(m_background.get());
    return button;
  }
  // SendMessage returns once the message has been handled, so OnClick has already run when this
  // returns and counts can be checked without pumping.
  static void Click(GsButton* button) {
    ::SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
};

TEST_F(GsButtonTest, TakesTheSizeOfItsRaisedImage) {
  auto* button = new GsButton(m_form);
  button->SetParent(m_form);
  EXPECT_EQ(0, button->Width());
  button->Appearance()->SetRaised(SolidImage(100, 40, kRaised).get());
  EXPECT_EQ(100, button->Width());
  EXPECT_EQ(40, button->Height());
  button->Appearance()->SetRaised(SolidImage(120, 40, kRaised).get());
  EXPECT_EQ(120, button->Width());
  // The real window is measured too, so that the Width property and the window cannot drift apart
  // unnoticed.
  RECT r{};
  ::GetWindowRect(button->Handle(), &r);
  EXPECT_EQ(120, r.right - r.left);
  EXPECT_EQ(40, r.bottom - r.top);
  // Other states' images do not size it.
  button->Appearance()->SetHovered(SolidImage(150, 60, kHovered).get());
  // The hovered image is 150 x 60; if it counted, the button would change size under the pointer.
  EXPECT_EQ(120, button->Width());
  EXPECT_EQ(40, button->Height());
}

TEST_F(GsButtonTest, ClickPassesItsModalResultToTheForm) {
  auto* dialog = new vcl::TForm(&m_app, L"TButtonTestDialog");
  dialog->SetBounds(60, 60, 200, 100);
  auto* ok = new GsButton(dialog);
  ok->SetParent(dialog);
  ok->Appearance()->SetRaised(SolidImage(60, 24, kRaised).get());
  ok->SetModalResult(vcl::mrOk);
  ::PostMessageW(ok->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(ok->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // The two posted messages wait in the queue until the modal loop started here takes them out.
  // Sent instead, they would be handled before the loop begins.
  EXPECT_EQ(vcl::mrOk, dialog->ShowModal());

  // ModalResult 0 sets 0 as well.
  auto* plain = NewButton(m_form, 10, 10);
  int clicks = 0;
  plain->OnClick = [&](vcl::TObject*) { ++clicks; };
  // Set to something other than mrNone first, so that the 0 found below can only come from the
  // click.
  m_form->SetModalResult(vcl::mrCancel);
  Click(plain);
  EXPECT_EQ(vcl::mrNone, m_form->ModalResult());
  EXPECT_EQ(1, clicks);
}

TEST_F(GsButtonTest, CaptionIsTheWindowTextAndShowsAtTheNextRepaint) {
  auto* button = NewButton(m_form, 10, 10);
  // Brings the window up to date, so any update region found after SetCaption would be the
  // caption's doing.
  button->Repaint();
  button->SetCaption(L"Install");
  RECT dirty{};
  EXPECT_FALSE(::GetUpdateRect(button->Handle(), &dirty, FALSE));  // not repainted at once
  wchar_t text[32] = {};
  ::GetWindowTextW(button->Handle(), text, 32);
  EXPECT_STREQ(L"Install", text);  // what screen readers and UI automation find
  // The framework's text is the same caption.
  button->vcl::TControl::SetCaption(L"Leave");
  // Set through the base class and read through the button: both names lead to one text.
  EXPECT_EQ(L"Leave", button->Caption());
  // An empty caption draws the image alone.
  button->SetCaption(L"");
  ::GetWindowTextW(button->Handle(), text, 32);
  EXPECT_STREQ(L"", text);
  button->Repaint();
  EXPECT_EQ(kRaised, WindowPixel(button->Handle(), 50, 20));
}

TEST_F(GsButtonTest, AButtonWithoutCaptionIsNamedByItsHint) {
  auto* button = NewButton(m_form, 10, 10);
  button->SetHint(L"Close");
  // Reads the window text afresh on each call. GetWindowText asks a window of the same process
  // with WM_GETTEXT, so the answer can be the hint while Caption() stays empty.
  auto windowText = [&] {
    wchar_t text[32] = {};
    ::GetWindowTextW(button->Handle(), text, 32);
    return std::wstring(text);
  };
  EXPECT_EQ(L"Close", windowText());
  EXPECT_EQ(L"", button->Caption());
  button->Repaint();
  // Samples every third pixel along row 20, the middle of the 40 pixel height, where drawn letters
  // would break the red.
  for (int x = 0; x < 100; x += 3) ASSERT_EQ(kRaised, WindowPixel(button->Handle(), x, 20)) << x;  // no caption drawn
  // A caption names it from then on, and the hint again once the caption is gone.
  button->SetCaption(L"OK");
  EXPECT_EQ(L"OK", windowText());
  button->SetHint(L"Confirm");
  EXPECT_EQ(L"OK", windowText());
  button->SetCaption(L"");
  // The hint changed while the caption covered it, and the new one must appear, not the "Close"
  // from the start.
  EXPECT_EQ(L"Confirm", windowText());
}

TEST_F(GsButtonTest, BmClickClicksOnlyAnEnabledVisibleButton) {
  auto* button = NewButton(m_form, 10, 10);
  int clicks = 0;
  button->OnClick = [&](vcl::TObject*) { ++clicks; };
  ::SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(1, clicks);
  button->SetEnabled(false);
  ::SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  // Enabled again before hiding, so that being hidden is the only reason left for the last message
  // to be ignored.
  button->SetEnabled(true);
  button->SetVisible(false);
  ::SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(1, clicks);
}

TEST_F(GsButtonTest, CaptionIsDrawnInTheRaisedEffectsFont) {
  // White on black makes the caption countable: pixels fully covered by a letter are exactly
  // white, while smoothed edges are not counted.
  auto* button = NewButton(m_form, 10, 10, 124, 30, RGB(0, 0, 0));
  button->Font().SetName(L"Arial");
  button->Font().SetHeight(15);
  button->Font().SetColor(RGB(255, 255, 255));
  GsTextRadiationEffect* raised = button->TextEffect()->Raised();
  EXPECT_EQ(L"Arial", raised->Font().Name());
  EXPECT_EQ(RGB(255, 255, 255), static_cast<COLORREF>(raised->Font().Color()));
  button->SetCaption(L"Install");
  button->Repaint();
  int white = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 124; ++x)
      if (WindowPixel(button->Handle(), x, y) == RGB(255, 255, 255)) ++white;
  EXPECT_GT(white, 20);
  // A state effect made earlier keeps the font it was made with.
  GsTextRadiationEffect* hovered = button->TextEffect()->Hovered();
  // Raised follows the button's font, but Hovered was made just before this and keeps white.
  button->Font().SetColor(RGB(0, 255, 0));
  EXPECT_EQ(RGB(0, 255, 0), static_cast<COLORREF>(raised->Font().Color()));
  EXPECT_EQ(RGB(255, 255, 255), static_cast<COLORREF>(hovered->Font().Color()));
}

TEST_F(GsButtonTest, HalfAlphaBlendsOverTheBackgroundAndReachesVisibleChildren) {
  auto* button = NewButton(m_form, 10, 10);
  auto* child = NewButton(button, 5, 5, 20, 10);
  auto* hidden = NewButton(button, 30, 5, 20, 10);
  // Hidden before the opacity is set, because the value goes to the children visible at that
  // moment; this one stays at 255.
  hidden->SetVisible(false);
  auto* image = new GsImage(m_form);
  image->SetParent(button);
  // Nothing is read back from the label. It only stands among the children while the opacity is
  // passed down.
  auto* label = new vcl::TCustomLabel(m_form);
  label->SetParent(button);
  button->SetAlphaValue(128);
  EXPECT_EQ(128, button->AlphaValue());
  EXPECT_EQ(128, child->AlphaValue());
  EXPECT_EQ(255, hidden->AlphaValue());
  EXPECT_EQ(128, image->AlphaValue());

  vcl::TBitmap frame;
  frame.SetPixelFormat(vcl::pf32bit);
  button->PaintToBitmap(&frame);
  // Row 30 is clear of both child buttons, which end at row 15. The red expected here is 200 * 128
  // / 255 = 100 plus the background's share, with 2 allowed for rounding.
  const COLORREF pixel = PixelOf(frame, 50, 30);
  // The system blend of red at opacity 128 over the background: about half of each.
  EXPECT_NEAR(200 * 128 / 255 + GetRValue(kBackground) * 127 / 255, GetRValue(pixel), 2);
  // The raised colour has no blue, so this channel holds the background's share alone.
  EXPECT_NEAR(GetBValue(kBackground) * 127 / 255, GetBValue(pixel), 2);
}

TEST_F(GsButtonTest, FrameCacheServesChildrenThatTakeTheParentsBackground) {
  auto* parent = NewButton(m_form, 10, 10, 100, 40, kRaised);
  auto* child = new GsButton(m_form);
  child->SetParent(parent);
  child->SetLeft(10);
  child->SetTop(10);
  child->Appearance()->SetRaised(SolidImage(30, 20, RGB(0, 0, 0), 0).get());  // fully transparent
  child->SetParentBackground(true);
  EXPECT_TRUE(parent->CacheDirty());
  // Painting fills the cache, which the child's frame below is built on.
  parent->Repaint();
  EXPECT_FALSE(parent->CacheDirty());
  EXPECT_EQ(kRaised, PixelOf(*parent->Cache(), 50, 20));

  vcl::TBitmap frame;
  frame.SetPixelFormat(vcl::pf32bit);
  child->PaintToBitmap(&frame);
  EXPECT_EQ(kRaised, PixelOf(frame, 5, 5));  // the parent's red shows through
  parent->Invalidate();
  // Invalidate marks the cache stale at once, without waiting for the next paint, so a child
  // cannot pick up an old frame.
  EXPECT_TRUE(parent->CacheDirty());
}

TEST_F(GsButtonTest, WithoutInputBkgndAnImageBeneathIsTheBackground) {
  auto* image = new GsImage(m_form);
  image->SetParent(m_form);
  image->SetBounds(0, 0, 200, 100);
  auto picture = SolidImage(200, 100, RGB(9, 99, 199));
  // Row 20, pixel 30, four bytes each in the order blue, green, red, alpha: the + 1 turns green
  // from 99 to 200.
  picture->ScanLine(20)[4 * 30 + 1] = 200;  // one marked pixel, under the button's (10, 10)
  image->Picture()->SetBitmap(picture.get());
  auto* button = NewButton(m_form, 20, 10, 40, 20, 0, 0);  // a transparent image
  // NewButton has set an input background, which has to go before the image beneath is used.
  button->SetInputBkgnd(nullptr);
  button->SetBackgroundImage(image);
  vcl::TBitmap frame;
  frame.SetPixelFormat(vcl::pf32bit);
  button->PaintToBitmap(&frame);
  EXPECT_EQ(RGB(9, 99, 199), PixelOf(frame, 0, 0));
  // The button sits at (20, 10), so its (10, 10) is the picture's (30, 20). Without that shift the
  // mark would fall outside the 20 pixel high frame.
  EXPECT_EQ(RGB(9, 200, 199), PixelOf(frame, 10, 10));
}

TEST_F(GsButtonTest, WindowTakesInputOverItsWholeRectangleWhateverTheHitSettings) {
  auto* button = NewButton(m_form, 10, 10, 100, 40, kRaised, 0);  // a transparent image
  // With alpha 0 everywhere and this switched off, a press that looked at the image would be
  // refused; the click must count all the same.
  button->SetTransparentHit(false);
  int clicks = 0;
  button->OnClick = [&](vcl::TObject*) { ++clicks; };
  Click(button);
  EXPECT_EQ(1, clicks);
}

}  // namespace
