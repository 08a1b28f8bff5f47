// The skinned main window of the whole program on an X display of its own, looked at as a user sees it:
// its size and place, where each control stands (read back from the windows, and from the screen over
// the known skin images), a button under the real pointer, the progress bar during a run, dragging the
// window by its background, and a package whose skin lacks files.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ScreenPixels.h"
#include "support/SetupProgramTest.h"
#include "support/SkinImages.h"
#include "support/WindowProbe.h"
#include "support/XPointer.h"
#include "vcl/Bitmap.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 60000;
constexpr COLORREF kTextColor = RGB(222, 222, 222);
constexpr COLORREF kValueColor = RGB(59, 255, 220);
constexpr COLORREF kHoveredCaption = RGB(255, 255, 255);
constexpr COLORREF kPressedCaption = RGB(144, 143, 143);

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// Where DrawText puts a text of the skin's font centred in a rectangle of a width x height bitmap: the
// top-left corner of its ink.
POINT CentredInk(const std::wstring& text, int width, int height, const RECT& rect) {
  vcl::TBitmap page;
  page.SetPixelFormat(vcl::pf32bit);
  page.SetSize(width, height);
  vcl::TCanvas* canvas = page.Canvas();
  canvas->Font().SetName(L"Arial");
  canvas->Font().SetHeight(15);
  canvas->Font().SetColor(vcl::clWhite);
  canvas->Brush().SetColor(vcl::clBlack);
  canvas->FillRect(vcl::TRect{0, 0, width, height});
  ::SetBkMode(canvas->Handle(), TRANSPARENT);
  RECT r = rect;
  ::DrawTextW(canvas->Handle(), text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::GdiFlush();
  POINT corner{width, height};
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = page.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 4) {
      if (p[1] < 128) continue;
      corner.x = std::min<LONG>(corner.x, x);
      corner.y = std::min<LONG>(corner.y, y);
    }
  }
  return corner;
}

// A rectangle's pixels of one colour: their bounding box and how many there are.
struct Ink {
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  int count = 0;
};

class SkinWindow : public SetupProgramTest {
protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    if (!XPointer::Available()) GTEST_SKIP() << "xdotool or the X display is missing";
    ASSERT_TRUE(m_pointer.Release(1));
    ASSERT_TRUE(m_pointer.Release(3));
    ASSERT_TRUE(m_pointer.MoveTo(2, 2));  // away from every window
  }
  void TearDown() override {
    m_pointer.ReleaseHeld();
    SetupProgramTest::TearDown();
  }

  static POINT Origin(HWND form) {
    POINT origin{0, 0};
    ::ClientToScreen(form, &origin);
    return origin;
  }
  // A child window's rectangle in the form's client coordinates.
  static RECT PlaceOf(HWND form, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The form's client area as the screen shows it now; At() takes client coordinates.
  struct Picture {
    POINT origin;
    ScreenPixels pixels;
    COLORREF At(int x, int y) { return pixels.At(origin.x + x, origin.y + y); }
    Ink InkOf(const RECT& area, COLORREF color, int tolerance = 0) {
      Ink ink;
      for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
          if (!Near(At(x, y), color, tolerance)) continue;
          ink.box = RECT{std::min<LONG>(ink.box.left, x), std::min<LONG>(ink.box.top, y),
                         std::max<LONG>(ink.box.right, x + 1), std::max<LONG>(ink.box.bottom, y + 1)};
          ++ink.count;
        }
      }
      return ink;
    }
  };
  static Picture Look(HWND form) {
    RECT client{};
    ::GetClientRect(form, &client);
    const POINT origin = Origin(form);
    return Picture{origin, ScreenPixels(RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom})};
  }
  bool PointerAt(HWND form, int x, int y) {
    const POINT origin = Origin(form);
    return m_pointer.MoveTo(origin.x + x, origin.y + y);
  }
  // Waits until the screen shows a button at (left, top) of the form as this image of it, at points
  // along its middle row away from its caption.
  bool ShowsButton(HWND form, int left, int top, const std::string& image) {
    const SIZE size = m_skin.Size(image);
    const int y = size.cy / 2;
    return WaitUntil(
        [&] {
          Picture look = Look(form);
          for (int x : {1, 3, 6, static_cast<int>(size.cx) - 7, static_cast<int>(size.cx) - 2}) {
            const COLORREF want = m_skin.Over(image, x, y, m_skin.MainBackground(left + x, top + y));
            if (!Near(look.At(left + x, top + y), want)) return false;
          }
          return true;
        },
        5000);
  }

  // The window that has the keyboard focus in the program's window thread.
  static HWND FocusOf(HWND form) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info) ? info.hwndFocus : nullptr;
  }
  // Gives the window the keyboard as a person does, by a click on its background (which moves no focus
  // inside it): keys go to the window the X server has focused.
  bool ClickBackground(HWND form) { return PointerAt(form, 5, 300) && m_pointer.Press(1) && m_pointer.Release(1); }
  ::testing::AssertionResult FocusComesTo(HWND form, HWND wnd) {
    if (WaitUntil([&] { return FocusOf(form) == wnd; }, 5000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the focus is on control " << ::GetDlgCtrlID(FocusOf(form)) << ", not "
                                         << ::GetDlgCtrlID(wnd);
  }

  XPointer m_pointer;
  SkinImages m_skin;
};

TEST_F(SkinWindow, TakesTheBackgroundsSizeCentredOnTheScreen) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  const SIZE back = m_skin.Size("setup_back.png");
  ASSERT_GT(back.cx, 0);
  RECT client{}, window{};
  ::GetClientRect(form, &client);
  ::GetWindowRect(form, &window);
  EXPECT_EQ(back.cx, client.right);
  EXPECT_EQ(back.cy, client.bottom);
  EXPECT_EQ(back.cx, window.right - window.left) << "no frame around the skin";
  EXPECT_EQ(back.cy, window.bottom - window.top);
  EXPECT_EQ((::GetSystemMetrics(SM_CXSCREEN) - back.cx) / 2, window.left);
  EXPECT_EQ((::GetSystemMetrics(SM_CYSCREEN) - back.cy) / 2, window.top);
  // The background itself, where no control covers it: the title band and the destination field. The
  // window may still be painting its first frame.
  const POINT points[] = {{400, 20}, {5, 300}, {740, 480}, {345, 435}, {640, 428}};
  auto showsBackground = [&](Picture& look, const POINT& p) {
    return Near(look.At(p.x, p.y), m_skin.MainBackground(p.x, p.y));
  };
  WaitUntil(
      [&] {
        Picture look = Look(form);
        return std::all_of(std::begin(points), std::end(points),
                           [&](const POINT& p) { return showsBackground(look, p); });
      },
      5000);
  Picture look = Look(form);
  for (const POINT& p : points) EXPECT_TRUE(showsBackground(look, p)) << p.x << "," << p.y;
}

TEST_F(SkinWindow, EveryControlStandsWhereTheSkinExpectsIt) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);

  struct Button {
    int id;
    int left, top;
    const char* image;
    const wchar_t* nameKey;  // the window's text is the translation of this key
  };
  const Button buttons[] = {
      {ctlid::kClose, 709, 4, "x\\x_n.png", L"Close"},
      {ctlid::kMinimize, 677, 4, "x\\small_n.png", L"Minimize"},
      {ctlid::kClearAll, 42, 402, "button\\n.png", L"Clear All"},
      {ctlid::kSelectAll, 174, 402, "button\\n.png", L"Select All"},
      {ctlid::kInstall, 473, 506, "button\\n.png", L"Install"},
      {ctlid::kLeave, 605, 506, "button\\n.png", L"Leave"},
      {ctlid::kBrowse, 659, 414, "browse_button\\n.png", L"DestFolder"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(Narrow(b.nameKey));
    HWND wnd = run.Control(b.id);
    ASSERT_NE(wnd, nullptr);
    const SIZE size = m_skin.Size(b.image);
    const RECT place = PlaceOf(form, wnd);
    EXPECT_EQ(b.left, place.left);
    EXPECT_EQ(b.top, place.top);
    EXPECT_EQ(size.cx, place.right - place.left);
    EXPECT_EQ(size.cy, place.bottom - place.top);
    EXPECT_EQ(English(b.nameKey), WindowText(wnd));
    EXPECT_TRUE(ShowsButton(form, b.left, b.top, b.image));
  }

  EXPECT_EQ("22,92 707x306", Text(PlaceOf(form, run.Control(ctlid::kAppList))));
  const int barHeight = m_skin.Size("progress_bar\\progress_bg01.png").cy;
  EXPECT_EQ("20,509 352x" + std::to_string(barHeight), Text(PlaceOf(form, run.Control(ctlid::kProgress))));

  // The labels have no window: their texts are found on the screen. The value column starts 100 pixels
  // after the translated "Requirement space:".
  const int valueLeft = 339 + SkinTextExtent(English(L"Requirement space:"), 15).cx + 100;

  struct Label {
    int id;
    int left, top;
    COLORREF color;
  };
  const Label labels[] = {
      {ctlid::kVersion, 100, 20, kTextColor},
      {ctlid::kSelectApp, 27, 41, kTextColor},
      {ctlid::kDescription, 27, 59, kTextColor},
      {ctlid::kDestFolderLabel, 339, 403, kTextColor},
      {ctlid::kRequirementLabel, 339, 449, kTextColor},
      {ctlid::kAvailableLabel, 339, 470, kTextColor},
      {ctlid::kDestFolderValue, 346, 421, kValueColor},
      {ctlid::kRequirementValue, valueLeft, 449, kValueColor},
      {ctlid::kAvailableValue, valueLeft, 470, kValueColor},
  };
  Picture look = Look(form);
  for (const Label& l : labels) {
    SCOPED_TRACE("label " + std::to_string(l.id) + " " + Narrow(ControlText(form, l.id)));
    EXPECT_FALSE(ControlText(form, l.id).empty());
    // Its first line: the ink begins at most 3 pixels right of the label's edge and inside its line.
    const Ink ink = look.InkOf(RECT{l.left - 8, l.top - 2, l.left + 40, l.top + 15}, l.color, 3);
    ASSERT_GT(ink.count, 5);
    EXPECT_GE(ink.box.left, l.left);
    EXPECT_LE(ink.box.left, l.left + 3);
    EXPECT_GE(ink.box.top, l.top);
    EXPECT_LE(ink.box.bottom, l.top + 15);
  }
}

TEST_F(SkinWindow, AButtonShowsHoverPressAndReleaseAsItsImagesSay) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  const SIZE size = m_skin.Size("button\\n.png");
  const RECT clearAll{42, 402, 42 + size.cx, 402 + size.cy};
  ASSERT_TRUE(ShowsButton(form, 42, 402, "button\\n.png"));

  ASSERT_TRUE(PointerAt(form, 52, 407));
  EXPECT_TRUE(ShowsButton(form, 42, 402, "button\\o.png"));
  const Ink hovered = Look(form).InkOf(clearAll, kHoveredCaption);
  ASSERT_TRUE(m_pointer.Press(1));
  EXPECT_TRUE(ShowsButton(form, 42, 402, "button\\d.png"));
  const Ink pressed = Look(form).InkOf(clearAll, kPressedCaption);
  // The pressed caption is the hovered one in its own colour, centred in the text rectangle moved in by
  // one pixel at its left and top: so it moves right, and down, by the half pixel that centring rounds.
  ASSERT_GT(hovered.count, 20);
  EXPECT_EQ(hovered.count, pressed.count);
  const POINT normal = CentredInk(English(L"Clear All"), size.cx, size.cy, RECT{0, 0, size.cx, size.cy});
  const POINT moved = CentredInk(English(L"Clear All"), size.cx, size.cy, RECT{1, 1, size.cx, size.cy});
  const POINT shift{moved.x - normal.x, moved.y - normal.y};
  EXPECT_EQ(hovered.box.left + shift.x, pressed.box.left);
  EXPECT_EQ(hovered.box.top + shift.y, pressed.box.top);
  EXPECT_EQ(hovered.box.right + shift.x, pressed.box.right);
  EXPECT_EQ(hovered.box.bottom + shift.y, pressed.box.bottom);

  ASSERT_TRUE(m_pointer.Release(1));
  EXPECT_TRUE(ShowsButton(form, 42, 402, "button\\o.png"));
  ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  EXPECT_TRUE(ShowsButton(form, 42, 402, "button\\n.png"));

  // The release clicked Clear All: nothing is checked, so Install shows its disabled look.
  RemoteListView rows(run.Control(ctlid::kAppList));
  for (int i = 0; i < rows.ItemCount(); ++i) EXPECT_FALSE(rows.Checked(i)) << i;
  EXPECT_FALSE(IsEnabled(run.Control(ctlid::kInstall)));
  EXPECT_TRUE(ShowsButton(form, 473, 506, "button\\un.png"));
  EXPECT_GT(Look(form).InkOf(RECT{473, 506, 473 + size.cx, 506 + size.cy}, RGB(48, 48, 48)).count, 20);
}

TEST_F(SkinWindow, TheKeyboardGoesToTheListWhoseSpaceTogglesARow) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  HWND list = run.Control(ctlid::kAppList);
  // The skinned buttons take no focus: the active window's keyboard is the list's.
  auto focus = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info) ? info.hwndFocus : nullptr;
  };
  EXPECT_TRUE(WaitUntil([&] { return focus() == list; }, 5000));
  // A click on a button leaves it there.
  ASSERT_TRUE(PointerAt(form, 174 + 30, 402 + 15));  // Select All
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(m_pointer.Release(1));
  ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  EXPECT_EQ(list, focus());

  RemoteListView rows(list);
  ASSERT_GT(rows.ItemCount(), 0);
  ASSERT_TRUE(rows.Checked(0));
  ASSERT_TRUE(m_pointer.Key("Home"));
  ASSERT_TRUE(m_pointer.Key("space"));
  EXPECT_TRUE(WaitUntil([&] { return !rows.Checked(0); }, 5000));
  ASSERT_TRUE(m_pointer.Key("space"));
  EXPECT_TRUE(WaitUntil([&] { return rows.Checked(0); }, 5000));
}

TEST_F(SkinWindow, TabGoesThroughTheListAndTheButtonsSkippingDisabledOnes) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(ClickBackground(form));
  ASSERT_TRUE(FocusComesTo(form, run.Control(ctlid::kAppList)));

  const int forward[] = {ctlid::kClearAll, ctlid::kSelectAll, ctlid::kBrowse,
                         ctlid::kInstall,  ctlid::kLeave,     ctlid::kAppList};
  for (int id : forward) {
    ASSERT_TRUE(m_pointer.Key("Tab"));
    EXPECT_TRUE(FocusComesTo(form, run.Control(id))) << id;
  }
  const int backward[] = {ctlid::kLeave, ctlid::kInstall, ctlid::kBrowse};
  for (int id : backward) {
    ASSERT_TRUE(m_pointer.Key("shift+Tab"));
    EXPECT_TRUE(FocusComesTo(form, run.Control(id))) << id;
  }

  // Each key once the one before has been taken: a person waits for the focus to move, too.
  auto press = [&](const char* key, int id) { return m_pointer.Key(key) && FocusComesTo(form, run.Control(id)); };
  // Space on Clear All presses it: nothing is checked, Install is disabled and Tab passes over it.
  ASSERT_TRUE(press("shift+Tab", ctlid::kSelectAll));
  ASSERT_TRUE(press("shift+Tab", ctlid::kClearAll));
  ASSERT_TRUE(m_pointer.Key("space"));
  RemoteListView rows(run.Control(ctlid::kAppList));
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(run.Control(ctlid::kInstall)); }, 5000));
  for (int i = 0; i < rows.ItemCount(); ++i) EXPECT_FALSE(rows.Checked(i)) << i;
  ASSERT_TRUE(press("Tab", ctlid::kSelectAll));
  ASSERT_TRUE(press("Tab", ctlid::kBrowse));
  EXPECT_TRUE(press("Tab", ctlid::kLeave));

  // Enter on a focused button presses it: Select All checks every row again.
  ASSERT_TRUE(press("shift+Tab", ctlid::kBrowse));
  ASSERT_TRUE(press("shift+Tab", ctlid::kSelectAll));
  ASSERT_TRUE(m_pointer.Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return IsEnabled(run.Control(ctlid::kInstall)); }, 5000));
  for (int i = 0; i < rows.ItemCount(); ++i) EXPECT_TRUE(rows.Checked(i)) << i;
}

TEST_F(SkinWindow, TheFocusMarkShowsAfterTabAndNeverAfterAClick) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(ShowsButton(form, 42, 402, "button\\n.png"));
  // A click leaves every button as the mouse user has always seen it.
  ASSERT_TRUE(PointerAt(form, 174 + 30, 402 + 15));  // Select All
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(m_pointer.Release(1));
  ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  for (const POINT& at : {POINT{42, 402}, POINT{174, 402}, POINT{473, 506}, POINT{605, 506}})
    EXPECT_TRUE(ShowsButton(form, at.x, at.y, "button\\n.png")) << at.x;
  // Hidden until the keyboard is used, unless the system is set to show them always.
  BOOL always = FALSE;
  ::SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0);
  EXPECT_EQ(always ? 0 : UISF_HIDEFOCUS,
            ::SendMessageW(run.Control(ctlid::kSelectAll), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)
      << "keyboard cues always shown: " << always;

  // Tab: the focused button shows its focused look (the Focused state, whose image is the Hovered one in
  // this skin, with the normal caption), the others stay as they were.
  ASSERT_TRUE(m_pointer.Key("Tab"));
  ASSERT_TRUE(FocusComesTo(form, run.Control(ctlid::kClearAll)));
  EXPECT_TRUE(ShowsButton(form, 42, 402, "button\\o.png"));
  EXPECT_TRUE(ShowsButton(form, 174, 402, "button\\n.png"));
  ASSERT_TRUE(m_pointer.Key("Tab"));
  EXPECT_TRUE(ShowsButton(form, 42, 402, "button\\n.png"));
  EXPECT_TRUE(ShowsButton(form, 174, 402, "button\\o.png"));
}

TEST_F(SkinWindow, EscapeLeavesAndEnterInTheListInstalls) {
  MakeSuitePackage(300);
  {
    SetupRun& run = StartWindow();
    ASSERT_TRUE(ClickBackground(run.Main()));
    ASSERT_TRUE(FocusComesTo(run.Main(), run.Control(ctlid::kAppList)));
    ASSERT_TRUE(m_pointer.Key("Escape"));
    EXPECT_EQ(1602, run.WaitForExit(kRunMs));
  }
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_TRUE(ClickBackground(form));
  ASSERT_TRUE(FocusComesTo(form, run.Control(ctlid::kAppList)));
  ASSERT_TRUE(m_pointer.Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(run.Control(ctlid::kInstall)); }, 5000));
  // While the run works Escape is refused, as the close button is.
  ASSERT_TRUE(m_pointer.Key("Escape"));
  HWND popup = run.WaitForPopup(L"The selected applications have been installed.", kRunMs);
  ASSERT_NE(nullptr, popup) << "the run did not finish";
  EXPECT_TRUE(::IsWindow(form));
  // The popups with the keyboard: Enter on the finish message, then Tab to NO and Enter on the restart
  // question.
  ASSERT_TRUE(FocusComesTo(popup, FindChildById(popup, ctlid::kPopupOk)));
  ASSERT_TRUE(m_pointer.Key("Return"));
  ASSERT_NE(nullptr, run.WaitForPopup(L"Windows must be restarted for the changes to take effect.\nDo you want to "
                                      L"restart Windows now?",
                                      kRunMs));
  ASSERT_TRUE(FocusComesTo(popup, FindChildById(popup, ctlid::kPopupOk)));
  ASSERT_TRUE(m_pointer.Key("Tab"));
  ASSERT_TRUE(FocusComesTo(popup, FindChildById(popup, ctlid::kPopupCancel)));
  ASSERT_TRUE(m_pointer.Key("Return"));
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
  EXPECT_FALSE(RegSubKeys(kSuiteKeyPath).empty());
}

TEST_F(SkinWindow, ProgressBarFillsAsTheRunGoes) {
  MakeSuitePackage(1500);
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  HWND bar = run.Control(ctlid::kProgress);
  const int track = m_skin.Size("progress_bar\\progress_bg01.png").cx - 2;
  const int row = 509 + m_skin.Size("progress_bar\\progress_bg01.png").cy / 2;
  const int caps = m_skin.Size("progress_bar\\bar_left.png").cx + m_skin.Size("progress_bar\\bar_right.png").cx;
  // The fill is the accent's bright green; the empty track is dark.
  auto filled = [](COLORREF c) { return GetGValue(c) > 150; };
  auto fillEnd = [&](Picture& look) {
    int end = 0;
    for (int x = 21; x < 21 + track; ++x)
      if (filled(look.At(x, row))) end = x - 21 + 1;
    return end;
  };
  Picture before = Look(form);
  EXPECT_EQ(0, fillEnd(before));

  ASSERT_TRUE(PointerAt(form, 473 + 60, 506 + 15));
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(m_pointer.Release(1));
  ASSERT_TRUE(m_pointer.MoveTo(2, 2));

  std::vector<int> seen;  // positions whose fill was checked on the screen
  int max = 0;
  const DWORD start = ::GetTickCount();
  HWND popup = nullptr;
  while (popup == nullptr && ::GetTickCount() - start < kRunMs) {
    const int position = ProgressPosition(bar);
    max = ProgressMax(bar);
    if (max > 0 && (seen.empty() || seen.back() != position)) {
      // Rounded half up; any fill at all shows both caps.
      const int expected = (position * 2 * track + max) / (2 * max);
      const int want = expected > 0 ? std::max(expected, caps) : 0;
      SCOPED_TRACE("position " + std::to_string(position) + " of " + std::to_string(max));
      // The bar repaints after its position changes: the screen catches up a moment later. A position
      // that moves on meanwhile is not checked.
      int shown = -1;
      bool movedOn = false;
      WaitUntil(
          [&] {
            Picture look = Look(form);
            shown = fillEnd(look);
            movedOn = ProgressPosition(bar) != position;
            return movedOn || std::abs(shown - want) <= 2;
          },
          5000);
      if (!movedOn) {
        EXPECT_NEAR(want, shown, 2);
        seen.push_back(position);
      }
    }
    popup = run.WaitForPopup(L"The selected applications have been installed.", 0);
    ::Sleep(50);
  }
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int p) { return p > 0 && p < max; })) << "no step between";
  Picture after = Look(form);
  EXPECT_NEAR(track, fillEnd(after), 2);
  run.End();
}

struct Drag {
  const char* what;
  int button;  // 1 left, 3 right
  POINT from;  // client point the drag starts at
};

class SkinWindowDrag : public SkinWindow, public ::testing::WithParamInterface<Drag> {};

TEST_P(SkinWindowDrag, MovesTheWindowWithThePointer) {
  const Drag& drag = GetParam();
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  RECT before{};
  ::GetWindowRect(form, &before);
  ASSERT_TRUE(PointerAt(form, drag.from.x, drag.from.y));
  ASSERT_TRUE(m_pointer.Press(drag.button));
  const POINT start{before.left + drag.from.x, before.top + drag.from.y};
  // Small steps and one that leaves the window's old place below its bottom edge: the window keeps the
  // moves until the release.
  for (const POINT step : {POINT{10, 5}, POINT{60, 30}, POINT{40, 560}, POINT{-100, 60}}) {
    ASSERT_TRUE(m_pointer.MoveTo(start.x + step.x, start.y + step.y));
    EXPECT_TRUE(WaitUntil(
        [&] {
          RECT now{};
          ::GetWindowRect(form, &now);
          return now.left == before.left + step.x && now.top == before.top + step.y;
        },
        3000))
        << step.x << "," << step.y;
  }
  ASSERT_TRUE(m_pointer.Release(drag.button));
  // Moves after the release leave it where it is.
  ASSERT_TRUE(m_pointer.MoveTo(start.x + 20, start.y + 20));
  ::Sleep(200);
  RECT after{};
  ::GetWindowRect(form, &after);
  EXPECT_EQ(before.left - 100, after.left);
  EXPECT_EQ(before.top + 60, after.top);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SkinWindowDrag,
                         ::testing::Values(Drag{"LeftOnTheBackground", 1, {400, 20}},
                                           Drag{"RightOnTheBackground", 3, {400, 20}},
                                           Drag{"LeftOnAText", 1, {300, 66}}),
                         [](const ::testing::TestParamInfo<Drag>& named) { return std::string(named.param.what); });

struct MissingSkin {
  const char* what;
  std::vector<const char*> files;  // below ImageResource
  SIZE client;                     // the window's client size then; 0 x 0: the background's
};

class SkinWindowMissingFiles : public SkinWindow, public ::testing::WithParamInterface<MissingSkin> {};

TEST_P(SkinWindowMissingFiles, EachFileIsReportedOnceAndTheWindowStillWorks) {
  const MissingSkin& missing = GetParam();
  MakePackage().AddStandardApps();
  std::vector<std::wstring> expected;
  for (const char* file : missing.files) {
    const std::string path = Package().Root() + "ImageResource\\" + file;
    ASSERT_TRUE(::DeleteFileA(path.c_str())) << path;
    expected.push_back(L"Can not load " + Widen(path));
  }
  SetupRun& run = NewRun(SetupRun::SystemBoxes::kAnswer);
  ASSERT_TRUE(run.Start(Package().SetupExe(), ""));
  HWND form = run.WaitForMainWindow();
  ASSERT_NE(form, nullptr);

  std::vector<std::wstring> seen;
  for (const SeenBox& box : run.Boxes()) {
    EXPECT_EQ(L"LoadPng", box.title);
    seen.push_back(box.text);
  }
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, seen);

  RECT client{};
  ::GetClientRect(form, &client);
  const SIZE want = missing.client.cx > 0 ? missing.client : m_skin.Size("setup_back.png");
  EXPECT_EQ(want.cx, client.right);
  EXPECT_EQ(want.cy, client.bottom);
  // Clear All under the pointer still clicks.
  ASSERT_TRUE(PointerAt(form, 42 + 30, 402 + 15));
  ASSERT_TRUE(m_pointer.Press(1));
  ASSERT_TRUE(m_pointer.Release(1));
  ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(run.Control(ctlid::kInstall)); }, 5000));
  EXPECT_EQ(L"40.0 MB", ControlText(form, ctlid::kRequirementValue));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SkinWindowMissingFiles,
    ::testing::Values(MissingSkin{"ButtonImagesSharedByBothWindows", {"button\\o.png", "x\\x_d.png"}, {0, 0}},
                      MissingSkin{"BackgroundKeepsTheStoredSize", {"setup_back.png"}, {556, 538}}),
    [](const ::testing::TestParamInfo<MissingSkin>& named) { return std::string(named.param.what); });

}  // namespace
