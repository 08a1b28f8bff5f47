/*
 * Drives a small tree of widgets by direct calls and checks mouse routing and capture, painting
 * into a 32-bit bitmap, enabling, sizing, repaint requests and ownership. Mouse calls enter at the
 * root, which passes them to a child in that child's own coordinates. Probes append what reaches
 * them to one shared log, so the order of its entries shows which widget was called and when.
 * Tests clear the log after their preparation to compare only what the next call causes. The
 * fixture deletes just the root, and the children go with it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/widget/GsCustomControl.h"
#include "gui/widget/GsWidget.h"
#include "vcl/Bitmap.h"

using namespace gs;
using vcl::mbLeft;
using vcl::mbRight;
using vcl::ssLeft;

namespace {

// A widget that fills its rectangle with one colour and logs what its hooks and events see.
class Probe : public GsWidget {
public:
  // Keeps a reference to the log, so the log must outlive the probe: even the destructor writes to
  // it.
  Probe(std::vector<std::string>& log, std::string name, COLORREF color = 0)
      : m_log(log), m_name(std::move(name)), m_color(color) {
    OnClick = [this](vcl::TObject*) { m_log.push_back(m_name + " click"); };
  }
  ~Probe() override { m_log.push_back(m_name + " deleted"); }

  void Paint(vcl::TBitmap* bitmap, const vcl::TRect& rect) override {
    vcl::TCanvas* canvas = bitmap->Canvas();
    canvas->Brush().SetColor(static_cast<vcl::TColor>(m_color));
    // Wider than the widget: the clip region keeps it inside.
    canvas->FillRect(vcl::TRect{rect.Left - 100, rect.Top - 100, rect.Right + 100, rect.Bottom + 100});
  }
  void DoMouseDown(vcl::TMouseButton, vcl::TShiftState, int x, int y) override { Log("down", x, y); }
  void DoMouseUp(vcl::TMouseButton, vcl::TShiftState, int x, int y) override { Log("up", x, y); }
  void DoMouseMove(vcl::TShiftState, int x, int y) override { Log("move", x, y); }
  void DoMouseEnter() override { m_log.push_back(m_name + " enter"); }
  void DoMouseLeave() override { m_log.push_back(m_name + " leave"); }

private:
  // Coordinates are logged as received, relative to the probe itself, so they can be negative
  // while a captured drag is outside it.
  void Log(const char* what, int x, int y) {
    m_log.push_back(m_name + " " + what + " " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string>& m_log;
  std::string m_name;
  COLORREF m_color;
};

// A hosting control without a window that counts the repaints its widget asks for.
class CountingHost : public GsCustomControl {
public:
  CountingHost() : GsCustomControl(nullptr) {}
  void Invalidate() override { ++invalidations; }
  int invalidations = 0;

protected:
  GsWidget* CreateWidget() override { return new GsWidget(); }
};

// Works for 32-bit bitmaps only: four bytes a pixel, stored blue, green, red, alpha. The alpha is
// dropped, so a transparent black pixel and an opaque black one both give 0.
COLORREF PixelOf(vcl::TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

class GsWidgetTest : public ::testing::Test {
protected:
  // A root 100 x 60 with two overlapping children: `a` at (10, 10) 40 x 30, `b` added later at
  // (30, 20) 40 x 30.
  void MakeTree() {
    root = new Probe(log, "root", RGB(0, 255, 0));
    root->SetBounds(0, 0, 100, 60);
    a = new Probe(log, "a", RGB(255, 0, 0));
    a->SetBounds(10, 10, 40, 30);
    a->SetParent(root);
    b = new Probe(log, "b", RGB(0, 0, 255));
    b->SetBounds(30, 20, 40, 30);
    b->SetParent(root);
  }
  // Deleting a null root is fine for tests that build no tree. A test that deletes the root itself
  // must set it to null first.
  void TearDown() override { delete root; }

  std::vector<std::string> log;
  Probe* root = nullptr;
  // Not owned here: once parented, `a` and `b` are deleted by the root and their pointers dangle
  // after that.
  Probe* a = nullptr;
  Probe* b = nullptr;
};

TEST_F(GsWidgetTest, RootCapturesItselfOnAnyPressAndALeftReleaseClicksOnce) {
  struct Step {
    char what;  // d: down, u: up
    vcl::TMouseButton button;
    bool clicked;
    bool captured;  // after the step
  };
  // The third case shows that the click depends on the widget holding the capture when the left
  // button comes up, not on which button was pressed.
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"left press and release", {{'d', mbLeft, false, true}, {'u', mbLeft, true, false}}},
      {"second release without a press",
       {{'d', mbLeft, false, true}, {'u', mbLeft, true, false}, {'u', mbLeft, false, false}}},
      {"right press, left release", {{'d', mbRight, false, true}, {'u', mbLeft, true, false}}},
      {"right release keeps the capture",
       {{'d', mbLeft, false, true}, {'u', mbRight, false, true}, {'u', mbLeft, true, false}}},
  };
  for (const Case& c : cases) {
    // A new widget for each case, so no capture carries over from the case before.
    Probe widget(log, "w");
    widget.SetBounds(0, 0, 50, 20);
    for (const Step& s : c.steps) {
      log.clear();
      if (s.what == 'd')
        widget.MouseDown(s.button, 0, 5, 5);
      else
        widget.MouseUp(s.button, 0, 500, 500);  // where the release happens plays no part
      // Searched for rather than compared whole, because the log also holds the "down" or "up"
      // entry of the same step.
      const bool clicked = std::find(log.begin(), log.end(), "w click") != log.end();
      EXPECT_EQ(s.clicked, clicked) << c.name;
      EXPECT_EQ(s.captured, widget.Capture() == &widget) << c.name;
    }
  }
}

TEST_F(GsWidgetTest, LaterChildGetsTheMouseAndIsPaintedOnTopClippedToItsParent) {
  MakeTree();
  // The point lies in both children: `a` covers x 10 to 49 and y 10 to 39, `b` covers x 30 to 69
  // and y 20 to 49. The one added later wins.
  EXPECT_EQ(b, root->ChildAt(35, 25));
  EXPECT_EQ(a, root->ChildAt(15, 15));
  EXPECT_EQ(nullptr, root->ChildAt(90, 5));

  vcl::TBitmap bitmap;
  bitmap.SetPixelFormat(vcl::pf32bit);
  bitmap.SetSize(120, 80);
  root->SetLeft(5);  // a root drawn at an offset takes its children along
  root->SetTop(5);
  root->PaintTree(&bitmap);
  EXPECT_EQ(RGB(255, 0, 0), PixelOf(bitmap, 5 + 15, 5 + 15));
  EXPECT_EQ(RGB(0, 0, 255), PixelOf(bitmap, 5 + 35, 5 + 25));  // b over a
  EXPECT_EQ(RGB(0, 255, 0), PixelOf(bitmap, 5 + 90, 5 + 55));
  // Byte 3 is the alpha that PixelOf drops; OR-ing it in shows that the whole pixel is still zero.
  EXPECT_EQ(0u, PixelOf(bitmap, 110, 70) | bitmap.ScanLine(70)[4 * 110 + 3]);  // outside the root: untouched

  // A child reaching past its parent is cut at the parent's edge.
  b->SetBounds(80, 40, 40, 30);
  // Going through an empty size discards the previous picture, so the zero checks below see only
  // the new paint.
  bitmap.SetSize(0, 0);
  bitmap.SetSize(120, 80);
  root->SetLeft(0);
  root->SetTop(0);
  root->PaintTree(&bitmap);
  // `b` would reach to (119, 69), but the root ends at (99, 59), so this is its last visible pixel
  // and the next two lie just past the edges.
  EXPECT_EQ(RGB(0, 0, 255), PixelOf(bitmap, 99, 59));
  EXPECT_EQ(0u, PixelOf(bitmap, 100, 59));
  EXPECT_EQ(0u, PixelOf(bitmap, 99, 60));

  // Invisible: nothing, children included.
  bitmap.SetSize(0, 0);
  bitmap.SetSize(120, 80);
  root->SetVisible(false);
  root->PaintTree(&bitmap);
  EXPECT_EQ(0u, PixelOf(bitmap, 15, 15));
}

TEST_F(GsWidgetTest, BufferedWidgetPaintsTheSamePictureThroughOneBlend) {
  MakeTree();
  vcl::TBitmap direct, buffered;
  for (vcl::TBitmap* target : {&direct, &buffered}) {
    target->SetPixelFormat(vcl::pf32bit);
    target->SetSize(120, 80);
  }
  // Onto a transparent target the blend of the buffer puts the fills down unchanged.
  root->SetLeft(5);
  root->PaintTree(&direct);
  root->SetStyle(root->Style() | WidgetFlag(wfBuffered));
  root->PaintTree(&buffered);
  // Every third pixel in both directions is compared, by colour alone; ASSERT stops at the first
  // difference instead of reporting each one.
  for (int y = 0; y < 80; y += 3)
    for (int x = 0; x < 120; x += 3) ASSERT_EQ(PixelOf(direct, x, y), PixelOf(buffered, x, y)) << x << "," << y;
}

TEST_F(GsWidgetTest, PressOverAChildCapturesItUntilTheLeftRelease) {
  MakeTree();
  root->MouseMove(0, 35, 25);
  root->MouseDown(mbLeft, ssLeft, 35, 25);
  EXPECT_EQ(b, root->Capture());
  EXPECT_EQ(b, b->Capture());
  // Dragged over `a` with the button held: `b` keeps the mouse, in its own coordinates.
  root->MouseMove(ssLeft, 15, 15);
  root->MouseUp(mbLeft, 0, 15, 15);
  EXPECT_EQ(nullptr, root->Capture());
  EXPECT_EQ(nullptr, b->Capture());
  // `a` was never entered, so the leaves it gets do nothing.
  const std::vector<std::string> expected = {"root enter",    "b enter", "b move 5,5", "b down 5,5",
                                             "b move -15,-5", "b click", "b up -15,-5"};
  EXPECT_EQ(expected, log);

  // A capture survives moves only while the left button is held.
  log.clear();
  // `b` still counts as entered, since the drag away gave it no leave; the press therefore logs no
  // second "b enter".
  root->MouseDown(mbLeft, ssLeft, 35, 25);
  root->MouseMove(0, 15, 15);
  EXPECT_EQ(nullptr, root->Capture());
  const std::vector<std::string> moved = {"b down 5,5", "b leave", "a enter", "a move 5,5"};
  EXPECT_EQ(moved, log);
}

TEST_F(GsWidgetTest, LeaveReachesEveryChildAndEndsTheCapture) {
  MakeTree();
  root->MouseMove(0, 15, 15);
  root->MouseDown(mbLeft, ssLeft, 15, 15);
  log.clear();
  root->MouseLeave();
  // The child leaves before the root. `b` was never entered and so logs nothing.
  EXPECT_EQ((std::vector<std::string>{"a leave", "root leave"}), log);
  EXPECT_EQ(nullptr, root->Capture());
  EXPECT_EQ(nullptr, a->Capture());
  EXPECT_FALSE(root->MouseInside());
  log.clear();
  root->MouseLeave();  // repeated leaves are harmless
  EXPECT_TRUE(log.empty());
}

TEST_F(GsWidgetTest, DisabledOrInvisibleWidgetsTakeNoMouse) {
  MakeTree();
  b->SetEnabled(false);
  root->MouseDown(mbLeft, ssLeft, 35, 25);  // lands on `a` beneath
  EXPECT_EQ(a, root->Capture());
  // Ends the capture by `a`, so that the remaining steps start without one.
  root->MouseUp(mbLeft, 0, 35, 25);
  b->SetEnabled(true);
  b->SetVisible(false);
  EXPECT_EQ(a, root->ChildAt(35, 25));
  root->SetEnabled(false);
  log.clear();
  root->MouseDown(mbLeft, ssLeft, 15, 15);
  root->MouseMove(ssLeft, 15, 15);
  root->MouseUp(mbLeft, 0, 15, 15);
  EXPECT_TRUE(log.empty());
}

TEST_F(GsWidgetTest, EnablingReachesChildrenOnlyOfACompositeWidget) {
  MakeTree();
  root->SetEnabled(false);
  EXPECT_TRUE(a->Enabled());
  // Back to enabled, so that the next disabling is a real change made with the composite flag set.
  root->SetEnabled(true);
  root->SetStyle(root->Style() | WidgetFlag(wfComposite));
  root->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
}

TEST_F(GsWidgetTest, CompositeWidgetHandlesThePressAlongWithTheChild) {
  MakeTree();
  root->SetStyle(root->Style() | WidgetFlag(wfComposite));
  root->MouseDown(mbLeft, ssLeft, 15, 15);
  // The child comes first, and each widget gets the point in its own coordinates.
  EXPECT_EQ((std::vector<std::string>{"a down 5,5", "root down 15,15"}), log);
}

TEST_F(GsWidgetTest, RepaintRequestsTravelUpToTheHostingControl) {
  CountingHost host;
  MakeTree();
  root->SetOwner(&host);
  // Returns the number of repaints caused by one change alone. Only the root has the host as
  // owner, so a count of 1 for a child's change means the request went up through the root.
  auto requests = [&](auto&& change) {
    host.invalidations = 0;
    change();
    return host.invalidations;
  };
  EXPECT_EQ(1, requests([&] { b->SetCaption(L"Install"); }));
  EXPECT_EQ(0, requests([&] { b->SetCaption(L"Install"); }));
  EXPECT_EQ(1, requests([&] { b->SetAlphaValue(255); }));  // even the same value
  EXPECT_EQ(1, requests([&] { a->SetVisible(false); }));
  EXPECT_EQ(0, requests([&] { a->SetVisible(false); }));
  EXPECT_EQ(0, requests([&] { a->SetBounds(0, 0, 5, 5); }));  // bounds never repaint by themselves
  // The host is destroyed when this body ends, but the root lives until TearDown; it must not keep
  // a pointer to a dead owner.
  root->SetOwner(nullptr);
}

TEST_F(GsWidgetTest, ResizeFiresOnlyWhenTheSizeChanges) {
  Probe widget(log, "w");
  int resizes = 0;
  widget.OnResize = [&](vcl::TObject*) { ++resizes; };
  // The width is already 0, so this is no change.
  widget.SetWidth(0);
  EXPECT_EQ(0, resizes);
  widget.SetWidth(80);
  EXPECT_EQ(1, resizes);
  widget.SetLeft(10);
  widget.SetWidth(80);
  EXPECT_EQ(1, resizes);
  widget.SetWidth(30);
  EXPECT_EQ(2, resizes);
  // The buffer keeps the largest size ever set.
  EXPECT_EQ(80, widget.BufferWidth());
}

class SizeRules : public GsWidget {
public:
  bool CanResize(int& width, int&) override { return width <= 200; }
  // Replaces whatever size was asked for with 64 x 20, so a request for 100 x 10 ends as 64 x 20
  // while AutoSize is on.
  bool CanAutoSize(int& width, int& height) override {
    width = 64;
    height = 20;
    return true;
  }
};

TEST_F(GsWidgetTest, SizeChecksFollowResizeAndAutoSizeRules) {
  SizeRules widget;  // AutoSize is on by default
  widget.SetBounds(0, 0, 100, 10);
  EXPECT_EQ(64, widget.Width());
  EXPECT_EQ(20, widget.Height());
  widget.SetBounds(0, 0, 300, 10);  // refused
  EXPECT_EQ(64, widget.Width());
  // With AutoSize off the requested size is kept as it is, provided CanResize accepts it: 150 is
  // within its limit of 200.
  widget.SetAutoSize(false);
  widget.SetBounds(0, 0, 150, 10);
  EXPECT_EQ(150, widget.Width());
  EXPECT_EQ(10, widget.Height());
}

TEST_F(GsWidgetTest, CaptureChainIsClearedDownToTheWidgetHoldingItself) {
  MakeTree();
  auto* inner = new Probe(log, "inner");
  inner->SetBounds(0, 0, 10, 10);
  inner->SetParent(a);
  // Root (12, 12) is (2, 2) in `a` and also in `inner`, which sits at the corner of `a`. Each
  // level stores the next widget down, and the chain ends at the one that stores itself.
  root->MouseDown(mbLeft, ssLeft, 12, 12);
  EXPECT_EQ(a, root->Capture());
  EXPECT_EQ(inner, a->Capture());
  EXPECT_EQ(inner, inner->Capture());
  // Giving the root another capture must release the whole old chain; otherwise `a` and `inner`
  // would still believe they hold the mouse.
  root->SetCapture(b);
  EXPECT_EQ(b, root->Capture());
  EXPECT_EQ(nullptr, a->Capture());
  EXPECT_EQ(nullptr, inner->Capture());
}

TEST_F(GsWidgetTest, ParentOwnsAndDeletesItsChildrenInListOrder) {
  MakeTree();
  auto* moved = new Probe(log, "moved");
  moved->SetParent(a);
  moved->SetParent(b);  // taken out of a's children
  EXPECT_EQ(0, a->ChildCount());
  EXPECT_EQ(1, b->ChildCount());
  log.clear();
  delete root;
  // Keeps TearDown from deleting the tree a second time.
  root = nullptr;
  // A probe's own destructor logs before the base class destructor runs, so a parent appears ahead
  // of its children; `moved` follows `b`, its last parent.
  EXPECT_EQ((std::vector<std::string>{"root deleted", "a deleted", "b deleted", "moved deleted"}), log);
}

}  // namespace
