#include <gtest/gtest.h>

#include <windows.h>
// windows.h first
#include <commctrl.h>

#include <string>
#include <vector>

#include "SkinTestForm.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/widget/MyProgressBar.h"

using namespace gs;
using namespace orvotest;

namespace {

// A bar on a track of a given length, for the value model alone.
class Track : public GsCustomProgressBar_Temp {
public:
  Track(int length, bool reversed = false) : GsCustomProgressBar_Temp(nullptr, reversed), m_length(length) {}
  int TrackLength() override { return m_length; }
  int TrackStart() override { return 0; }

private:
  int m_length;
};

TEST(GsCustomProgressBar, PositionsBecomeFillLengthsRoundedHalfUp) {
  Track bar(350);
  EXPECT_EQ(0, bar.Min());
  EXPECT_EQ(10, bar.Max());
  EXPECT_EQ(10, bar.Position());  // a new bar is full by its value, yet draws no fill
  EXPECT_EQ(0, bar.FillLength());
  bar.SetMax(100);
  struct Step {
    int write;
    int position;
    int fill;
  } steps[] = {
      {50, 50, 175},   {1, 1, 4},                   // 3.5 goes up
      {100, 100, 350}, {0, 0, 0}, {150, 100, 350},  // clamped to Max
      {-5, 0, 0},                                   // and to Min
  };
  for (const Step& s : steps) {
    bar.SetPosition(s.write);
    EXPECT_EQ(s.position, bar.Position()) << s.write;
    EXPECT_EQ(s.fill, bar.FillLength()) << s.write;
  }
  // Changing the range keeps the fill until the position is written with a new value.
  bar.SetPosition(50);
  bar.SetMax(200);
  EXPECT_EQ(175, bar.FillLength());
  bar.SetPosition(50);
  EXPECT_EQ(175, bar.FillLength());
  bar.SetPosition(60);
  EXPECT_EQ(105, bar.FillLength());
  // Min above Max: Min wins.
  bar.SetMin(300);
  bar.SetPosition(10);
  EXPECT_EQ(300, bar.Position());
}

TEST(GsCustomProgressBar, EmptyRangeOrTrackHasNoFill) {
  Track bar(350);
  bar.SetMax(20);
  bar.SetMin(20);
  bar.SetPosition(7);
  EXPECT_EQ(20, bar.Position());
  EXPECT_EQ(0, bar.FillLength());
  EXPECT_EQ(20, bar.PixelsToPosition(100));
  Track none(-2);  // a bar whose background image is missing
  none.SetMax(100);
  none.SetPosition(50);
  EXPECT_EQ(0, none.FillLength());
}

TEST(GsCustomProgressBar, ReversedBarsFillNegativeAndPixelsMapBack) {
  Track bar(350, true);
  bar.SetMax(100);
  bar.SetPosition(50);
  EXPECT_EQ(-175, bar.FillLength());
  EXPECT_EQ(50, bar.PixelsToPosition(-175));
  Track forward(350);
  forward.SetMax(100);
  EXPECT_EQ(1, forward.PixelsToPosition(3));  // 0.857 rounds up
  EXPECT_EQ(100, forward.PixelsToPosition(400));
  EXPECT_EQ(0, forward.PixelsToPosition(-9));
}

class MyProgressBarTest : public SkinTestForm {
protected:
  void SetUp() override {
    SkinTestForm::SetUp();
    m_previous =
        SetImageMessageHandler([this](const std::wstring& text, const std::wstring&) { m_messages.push_back(text); });
  }
  void TearDown() override { SetImageMessageHandler(m_previous); }

  MyProgressBar* NewBar(int left, int top, int width) {
    auto* bar = new MyProgressBar(m_form);
    bar->SetParent(m_form);
    bar->SetBounds(left, top, width, 0);
    bar->SetInputBkgnd(m_background.get());
    return bar;
  }
  // Replaces the bar's look by plain images: a 200 x 12 background, caps 6 wide and a middle, all
  // 10 high and opaque.
  static void PlainSkin(MyProgressBar* bar) {
    bar->BarBackground()->Assign(SolidImage(200, 12, RGB(40, 40, 40)).get());
    bar->NormalSlices().left = SolidImage(6, 10, RGB(255, 0, 0));
    bar->NormalSlices().middle = SolidImage(2, 10, RGB(0, 255, 0));
    bar->NormalSlices().right = SolidImage(6, 10, RGB(0, 0, 255));
  }
  // What the bar's window shows along its middle row, one letter a pixel: r, g, b for the slices, k for
  // the background, ? for anything else.
  std::string Row(MyProgressBar* bar) {
    bar->Repaint();
    std::string row;
    for (int x = 0; x < bar->Width(); ++x) {
      const COLORREF c = WindowPixel(bar->Handle(), x, 5);
      row += c == RGB(255, 0, 0)    ? 'r'
             : c == RGB(0, 255, 0)  ? 'g'
             : c == RGB(0, 0, 255)  ? 'b'
             : c == RGB(40, 40, 40) ? 'k'
                                    : '?';
    }
    return row;
  }

  ImageMessageHandler m_previous;
  std::vector<std::wstring> m_messages;
};

TEST_F(MyProgressBarTest, TakesItsHeightFromTheSkinAndAtLeastTenPixelsOfWidth) {
  MyProgressBar* bar = NewBar(20, 100, 352);
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(352, bar->BarBackground()->Width());
  EXPECT_EQ(352, bar->Width());
  EXPECT_EQ(bar->BarBackground()->Height(), bar->Height());
  EXPECT_EQ(350, bar->TrackLength());
  bar->SetWidth(4);
  EXPECT_EQ(10, bar->Width());
  // The skin's fill sits one pixel inside the background and grows with the position.
  bar->SetWidth(352);
  bar->SetMax(100);
  bar->SetPosition(50);
  EXPECT_EQ(175, bar->FillLength());
  bar->Repaint();
  const COLORREF empty = WindowPixel(bar->Handle(), 300, bar->Height() / 2);
  const COLORREF filled = WindowPixel(bar->Handle(), 100, bar->Height() / 2);
  EXPECT_NE(empty, filled);
}

TEST_F(MyProgressBarTest, DrawsCapsAndStretchedMiddleOfTheFillLength) {
  MyProgressBar* bar = NewBar(10, 10, 200);
  PlainSkin(bar);
  bar->SetMax(200);
  struct Case {
    int position;
    std::string start;  // the first pixels of the middle row
  } cases[] = {
      {0, "kkkkkkkkkkkkkkkkkkkk"},
      {4, "krrrrrrbbbbbbkkkkkkk"},  // 4 pixels of fill still show both caps: 12
      {20, "krrrrrrggggggggbbbbbbk"},
  };
  for (const Case& c : cases) {
    bar->SetPosition(c.position);
    EXPECT_EQ(c.start, Row(bar).substr(0, c.start.size())) << c.position;
  }
  // Disabled without disabled slices: drawn with the normal ones.
  bar->SetEnabled(false);
  EXPECT_EQ("krrrrrrggggggggbbbbbbk", Row(bar).substr(0, 22));
}

TEST_F(MyProgressBarTest, ItsWindowGivesItsValuesAsTheSystemBarDoes) {
  MyProgressBar* bar = NewBar(10, 10, 200);
  bar->SetMax(40);
  bar->SetMin(5);
  bar->SetPosition(17);
  HWND wnd = bar->Handle();
  EXPECT_EQ(17, ::SendMessageW(wnd, PBM_GETPOS, 0, 0));
  EXPECT_EQ(40, ::SendMessageW(wnd, PBM_GETRANGE, FALSE, 0));
  EXPECT_EQ(5, ::SendMessageW(wnd, PBM_GETRANGE, TRUE, 0));
  // An address that came with the message is never written to: the answer is the result alone.
  PBRANGE range{-1, -1};
  EXPECT_EQ(40, ::SendMessageW(wnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)));
  EXPECT_EQ(-1, range.iLow);
  EXPECT_EQ(-1, range.iHigh);
}

TEST_F(MyProgressBarTest, WithoutItsImagesTheBarDrawsNothingAndKeepsWorking) {
  MyProgressBar* bar = NewBar(10, 10, 100);
  bar->BarBackground()->Assign(nullptr);
  bar->NormalSlices().middle->Assign(nullptr);
  bar->SetMax(100);
  bar->SetPosition(50);
  EXPECT_EQ(50, bar->Position());
  EXPECT_EQ(0, bar->FillLength());
  bar->Repaint();
}

}  // namespace
