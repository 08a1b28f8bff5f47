// The plain faces of the skinned controls (high contrast): each state of a button, its focus mark and
// symbol, a label's text and the progress bar, all in the system's colours, over the places and sizes
// the skin gives them; and the skin's look again once the plain face is off. The system colours are set
// to seven distinct values for the test, so that each one shows where it is meant to.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "SkinTestForm.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/widget/GsLabel.h"
#include "gui/widget/MyProgressBar.h"
#include "gui/widget/WdgButton.h"

using namespace gs;
using namespace orvotest;

namespace {

constexpr std::array<int, 7> kIndices = {COLOR_WINDOW,    COLOR_WINDOWTEXT,    COLOR_BTNFACE, COLOR_BTNTEXT,
                                         COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
constexpr std::array<COLORREF, 7> kColours = {RGB(250, 250, 240), RGB(10, 10, 60),  RGB(230, 240, 250), RGB(60, 10, 10),
                                              RGB(20, 90, 160),   RGB(255, 255, 0), RGB(110, 0, 110)};
constexpr COLORREF kMarker = RGB(1, 2, 3);

// Distinct system colours while it lives, then the old ones again.
class SystemColours {
public:
  SystemColours() {
    for (size_t i = 0; i < kIndices.size(); ++i) m_old[i] = ::GetSysColor(kIndices[i]);
    ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), kColours.data());
  }
  ~SystemColours() { ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), m_old.data()); }
  SystemColours(const SystemColours&) = delete;
  SystemColours& operator=(const SystemColours&) = delete;

private:
  std::array<COLORREF, 7> m_old{};
};

COLORREF Sys(int index) { return ::GetSysColor(index); }

// A 60 x 30 Raised image whose rows 5 to 24 are opaque, as the browse button's face lies inside its
// image; or, with symbolOnly, a small square in the middle, as the title bar's buttons draw only their
// symbol.
std::unique_ptr<vcl::TBitmap> RaisedImage(bool symbolOnly) {
  auto image = SolidImage(60, 30, RGB(200, 0, 0), 0);
  for (int y = 0; y < 30; ++y) {
    uint8_t* p = image->ScanLine(y);
    for (int x = 0; x < 60; ++x, p += 4) {
      const bool opaque = symbolOnly ? (x >= 25 && x < 35 && y >= 10 && y < 20) : (y >= 5 && y < 25);
      if (opaque) p[2] = 200, p[3] = 255;
    }
  }
  return image;
}

vcl::TBitmap& Paint(WdgButton& widget, vcl::TBitmap& frame) {
  frame.SetSize(0, 0);
  frame.SetPixelFormat(vcl::pf32bit);
  frame.SetSize(widget.Width(), widget.Height());
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      uint8_t* p = frame.ScanLine(y) + 4 * x;
      p[0] = GetBValue(kMarker), p[1] = GetGValue(kMarker), p[2] = GetRValue(kMarker), p[3] = 255;
    }
  widget.PaintTree(&frame);
  return frame;
}

int CountOf(vcl::TBitmap& bitmap, COLORREF colour, const RECT& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += PixelOf(bitmap, x, y) == colour ? 1 : 0;
  return count;
}

TEST(WdgButtonPlainFace, EachStateInTheSystemColoursWithTheFocusMark) {
  SystemColours colours;
  struct Case {
    const char* name;
    bool hover, press, disable, focus;
    int fill, frame, ink;  // frame -1: none, the fill reaches the edge
    bool dots;
  } cases[] = {
      {"raised", false, false, false, false, COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNTEXT, false},
      {"focused", false, false, false, true, COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNTEXT, true},
      {"hovered", true, false, false, false, COLOR_HIGHLIGHT, -1, COLOR_HIGHLIGHTTEXT, false},
      {"hovered with focus", true, false, false, true, COLOR_HIGHLIGHT, -1, COLOR_HIGHLIGHTTEXT, true},
      {"pressed", true, true, false, false, COLOR_HIGHLIGHT, -1, COLOR_HIGHLIGHTTEXT, false},
      {"disabled", false, false, true, true, COLOR_BTNFACE, COLOR_GRAYTEXT, COLOR_GRAYTEXT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WdgButton widget;
    widget.Appearance()->SetRaised(RaisedImage(false).get());
    widget.SetCaption(L"Abc");
    widget.SetPlainFace(true);
    widget.SetFocusMark(c.focus);
    if (c.hover) widget.MouseMove(0, 5, 5);
    if (c.press) widget.MouseDown(vcl::mbLeft, vcl::ssLeft, 5, 5);
    if (c.disable) widget.SetEnabled(false);
    vcl::TBitmap frame;
    Paint(widget, frame);
    // The face covers the image's visible rows only; the background shows above and below.
    EXPECT_EQ(kMarker, PixelOf(frame, 30, 2));
    EXPECT_EQ(kMarker, PixelOf(frame, 30, 27));
    EXPECT_EQ(Sys(c.frame < 0 ? c.fill : c.frame), PixelOf(frame, 0, 15));
    EXPECT_EQ(Sys(c.frame < 0 ? c.fill : c.frame), PixelOf(frame, 30, 5));
    // The focused button's frame is two pixels wide.
    const bool doubled = c.dots && c.frame >= 0;
    EXPECT_EQ(Sys(doubled ? c.frame : c.fill), PixelOf(frame, 1, 15));
    EXPECT_EQ(Sys(c.fill), PixelOf(frame, 2, 15));
    // The dotted mark three pixels inside the face, every other pixel.
    EXPECT_EQ(Sys(c.dots ? c.ink : c.fill), PixelOf(frame, 3, 8));
    EXPECT_EQ(Sys(c.fill), PixelOf(frame, 4, 8));
    EXPECT_GT(CountOf(frame, Sys(c.ink), RECT{10, 10, 50, 20}), 10) << "the caption in its colour";
  }
}

TEST(WdgButtonPlainFace, ASymbolAloneStandsOnAFaceOfTheWholeButtonAndTheSkinComesBack) {
  SystemColours colours;
  WdgButton widget;
  widget.Appearance()->SetRaised(RaisedImage(true).get());
  widget.SetGlyph(PlainGlyph::kClose);
  widget.SetPlainFace(true);
  vcl::TBitmap frame;
  Paint(widget, frame);
  EXPECT_EQ(Sys(COLOR_BTNTEXT), PixelOf(frame, 0, 0));
  EXPECT_EQ(Sys(COLOR_BTNFACE), PixelOf(frame, 2, 2));
  EXPECT_EQ(Sys(COLOR_BTNTEXT), PixelOf(frame, 30, 15)) << "the cross's middle";
  // Off: the image as before, its transparent pixels showing the background.
  widget.SetPlainFace(false);
  Paint(widget, frame);
  EXPECT_EQ(kMarker, PixelOf(frame, 0, 0));
  EXPECT_EQ(RGB(200, 0, 0), PixelOf(frame, 30, 15));
}

class PlainFaceOnForm : public SkinTestForm {
protected:
  void SetUp() override {
    SkinTestForm::SetUp();
    m_previous = SetImageMessageHandler([](const std::wstring&, const std::wstring&) {});
  }
  void TearDown() override { SetImageMessageHandler(m_previous); }

  SystemColours m_colours;
  ImageMessageHandler m_previous;
};

TEST_F(PlainFaceOnForm, ALabelDrawsItsTextInWindowTextOrGrayWithoutMovingIt) {
  auto* label = new GsLabel(m_form);
  label->SetCaption(L"Destination folder:");
  label->Font().SetName(L"Arial");
  label->Font().SetHeight(15);
  label->Font().SetColor(static_cast<vcl::TColor>(RGB(0xDE, 0xDE, 0xDE)));
  label->SetTransparent(true);
  label->SetAutoSize(true);
  label->SetParent(m_form);
  const int width = label->Width(), height = label->Height();
  auto inkOf = [&](bool enabled) {
    label->SetEnabled(enabled);
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf32bit);
    bitmap.SetSize(label->Width(), label->Height());
    label->PaintToBitmap(&bitmap);
    std::vector<COLORREF> inks;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) {
        const COLORREF c = PixelOf(bitmap, x, y);
        if (c != RGB(0, 0, 0) && std::find(inks.begin(), inks.end(), c) == inks.end()) inks.push_back(c);
      }
    return inks;
  };
  label->SetPlainFace(true);
  EXPECT_EQ(std::vector<COLORREF>{Sys(COLOR_WINDOWTEXT)}, inkOf(true)) << "one colour: no glow, no blending";
  EXPECT_EQ(std::vector<COLORREF>{Sys(COLOR_GRAYTEXT)}, inkOf(false));
  EXPECT_EQ(width, label->Width());
  EXPECT_EQ(height, label->Height());
  label->SetPlainFace(false);
  const std::vector<COLORREF> skin = inkOf(true);
  EXPECT_NE(skin.end(), std::find(skin.begin(), skin.end(), RGB(0xDE, 0xDE, 0xDE)));
}

TEST_F(PlainFaceOnForm, TheProgressBarIsAFramedTrackWithAHighlightFillOfTheSameLength) {
  auto* bar = new MyProgressBar(m_form);
  bar->SetParent(m_form);
  bar->SetBounds(10, 10, 200, 0);
  bar->SetInputBkgnd(m_background.get());
  bar->BarBackground()->Assign(SolidImage(200, 12, RGB(40, 40, 40)).get());
  bar->NormalSlices().left = SolidImage(6, 10, RGB(255, 0, 0));
  bar->NormalSlices().middle = SolidImage(2, 10, RGB(0, 255, 0));
  bar->NormalSlices().right = SolidImage(6, 10, RGB(0, 0, 255));
  bar->SetMax(198);
  bar->SetPlainFace(true);
  // One letter a pixel along the middle row: f the frame, t the track, h the fill.
  auto row = [&] {
    bar->Repaint();
    std::string text;
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = WindowPixel(bar->Handle(), x, 6);
      text += c == Sys(COLOR_WINDOWTEXT) ? 'f' : c == Sys(COLOR_WINDOW) ? 't' : c == Sys(COLOR_HIGHLIGHT) ? 'h' : '?';
    }
    return text;
  };
  bar->SetPosition(0);
  EXPECT_EQ("f" + std::string(198, 't') + "f", row());
  bar->SetPosition(99);  // half of the track of 196 inside the frame and the gap
  EXPECT_EQ("ft" + std::string(98, 'h') + std::string(98, 't') + "tf", row());
  bar->SetPosition(198);
  EXPECT_EQ("ft" + std::string(196, 'h') + "tf", row());
  bar->SetPlainFace(false);
  bar->Repaint();
  EXPECT_EQ(RGB(255, 0, 0), WindowPixel(bar->Handle(), 1, 6)) << "the skin's left cap again";
}

}  // namespace
