// The whole program at the scales users choose (the prefix's LogPixels, as the display settings set it):
// the window and the popup take the skin's size at the scale, each control stands where the 96-dpi design
// puts it scaled, with the size of its image at that scale and texts in fonts made for it; images come
// from the scale's own set, from the nearest larger set reduced, or from the 100 % images enlarged; and a
// window told that its DPI changed lays itself out again.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/SetupProgramTest.h"
#include "support/SkinImages.h"
#include "support/WindowProbe.h"
#include "system/ModuleExport.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 60000;
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// The program's own windows are per-monitor aware: this process reads their rectangles unscaled too.
void BecomeDpiAware() {
  using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  static const auto setContext =
      rook::GetExport<SetContextFn>(::GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext");
  if (setContext != nullptr) (void)setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

struct Scale {
  int dpi;
  bool setsInPackage;  // false: the package has only the 100 % images
  const char* name;
};
void PrintTo(const Scale& scale, std::ostream* os) { *os << scale.name; }

class HighDpi : public SetupProgramTest {
protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    BecomeDpiAware();
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                               nullptr, &key, nullptr));
    DWORD size = sizeof(m_oldLogPixels);
    m_hadLogPixels = ::RegQueryValueExW(key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_oldLogPixels),
                                        &size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
  }
  // The prefix is this program's for all its tests: it goes back to the DPI it had.
  void TearDown() override {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      if (m_hadLogPixels) {
        ::RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_oldLogPixels),
                         sizeof(m_oldLogPixels));
      } else {
        ::RegDeleteValueW(key, L"LogPixels");
      }
      ::RegCloseKey(key);
    }
    SetupProgramTest::TearDown();
  }

  // The DPI that programs started from now on find (Wine reads it at each process start).
  static void SetDpi(DWORD dpi) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, &key));
    EXPECT_EQ(ERROR_SUCCESS,
              ::RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)));
    ::RegCloseKey(key);
  }

  // A child window's rectangle in the form's client coordinates.
  static RECT PlaceOf(HWND form, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // Every control of the main window where the design puts it at dpi: windows by their rectangles, texts
  // by the places their accessible objects report, one line of a text as high as the scaled font's.
  void ExpectScaledMainWindow(const SetupRun& run, int dpi) {
    HWND form = run.Main();
    auto s = [dpi](int v) { return ::MulDiv(v, dpi, 96); };
    auto scaled = [&](const std::string& image) {
      const SIZE size = m_skin.Size(image);
      return SIZE{s(size.cx), s(size.cy)};
    };
    RECT client{};
    ::GetClientRect(form, &client);
    const SIZE back = scaled("setup_back.png");
    EXPECT_EQ(back.cx, client.right);
    EXPECT_EQ(back.cy, client.bottom);

    struct Button {
      int id;
      int left, top;
      const char* image;
    };
    const Button buttons[] = {
        {ctlid::kClose, 709, 4, "x\\x_n.png"},
        {ctlid::kMinimize, 677, 4, "x\\small_n.png"},
        {ctlid::kClearAll, 42, 402, "button\\n.png"},
        {ctlid::kSelectAll, 174, 402, "button\\n.png"},
        {ctlid::kInstall, 473, 506, "button\\n.png"},
        {ctlid::kLeave, 605, 506, "button\\n.png"},
        {ctlid::kBrowse, 659, 414, "browse_button\\n.png"},
    };
    for (const Button& b : buttons) {
      SCOPED_TRACE("button " + std::to_string(b.id));
      HWND wnd = run.Control(b.id);
      ASSERT_NE(nullptr, wnd);
      const SIZE size = scaled(b.image);
      EXPECT_EQ(Text(RECT{s(b.left), s(b.top), s(b.left) + size.cx, s(b.top) + size.cy}), Text(PlaceOf(form, wnd)));
    }
    HWND list = run.Control(ctlid::kAppList);
    EXPECT_EQ(Text(RECT{s(22), s(92), s(22) + s(707), s(92) + s(306)}), Text(PlaceOf(form, list)));
    const int barHeight = scaled("progress_bar\\progress_bg01.png").cy;
    EXPECT_EQ(Text(RECT{s(20), s(509), s(20) + s(352), s(509) + barHeight}),
              Text(PlaceOf(form, run.Control(ctlid::kProgress))));
    // The list's header is as high as its font makes it: at least the scaled 15-pixel cell.
    HWND header = ::FindWindowExW(list, nullptr, L"SysHeader32", nullptr);
    ASSERT_NE(nullptr, header);
    RECT headerRect{};
    ::GetWindowRect(header, &headerRect);
    EXPECT_GE(headerRect.bottom - headerRect.top, s(15));
    // The columns keep the design's widths, scaled: Application and State share their 260 + 80 (State
    // takes what its texts need), the three others 100 each.
    auto columnWidth = [&](int column) {
      return static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    };
    EXPECT_EQ(s(260) + s(80), columnWidth(0) + columnWidth(1));
    for (int column = 2; column < 5; ++column) EXPECT_EQ(s(100), columnWidth(column)) << "column " << column;

    // The value column starts 100 design pixels after the 96-dpi "Requirement space:".
    const int valueLeft = s(339 + SkinTextExtent(English(L"Requirement space:"), 15).cx + 100);
    struct Label {
      int id;
      int left, top;
      bool oneLine;  // sized to its one line of text
    };
    const Label labels[] = {
        {ctlid::kVersion, s(100), s(20), true},
        {ctlid::kSelectApp, s(27), s(41), true},
        {ctlid::kDescription, s(27), s(59), false},
        {ctlid::kDestFolderLabel, s(339), s(403), true},
        {ctlid::kRequirementLabel, s(339), s(449), true},
        {ctlid::kAvailableLabel, s(339), s(470), true},
        {ctlid::kDestFolderValue, s(346), s(421), false},
        {ctlid::kRequirementValue, valueLeft, s(449), true},
        {ctlid::kAvailableValue, valueLeft, s(470), true},
        {ctlid::kStatus, s(42), s(452), false},
        {ctlid::kPercent, s(20) + s(352) + s(10), s(509) + s(4), false},
    };
    for (const Label& l : labels) {
      const AccessibleFacts facts = AccessibleOf(form, l.id);
      SCOPED_TRACE("label " + std::to_string(l.id) + " " + Narrow(facts.name));
      ASSERT_TRUE(facts.found);
      RECT place = facts.location;
      ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
      EXPECT_EQ(l.left, place.left);
      EXPECT_EQ(l.top, place.top);
      if (l.oneLine) {
        const SIZE extent = SkinTextExtent(facts.name, s(15));
        EXPECT_EQ(extent.cy, place.bottom - place.top) << "a line of the font made for " << dpi << " dpi";
        EXPECT_EQ(extent.cx, place.right - place.left);
      }
    }
  }

  SkinImages m_skin;

private:
  bool m_hadLogPixels = false;
  DWORD m_oldLogPixels = 0;
};

class HighDpiScales : public HighDpi, public ::testing::WithParamInterface<Scale> {};

TEST_P(HighDpiScales, WindowLaysOutTheScaledDesign) {
  MakePackage().AddStandardApps();
  if (!GetParam().setsInPackage) {
    for (const char* set : {"125", "150", "200"}) ASSERT_TRUE(RemoveTree(Package().Root() + "\\ImageResource\\" + set));
  }
  SetDpi(static_cast<DWORD>(GetParam().dpi));
  SetupRun& run = StartWindow();
  ASSERT_NE(nullptr, run.Main());
  ExpectScaledMainWindow(run, GetParam().dpi);
}

INSTANTIATE_TEST_SUITE_P(Scales, HighDpiScales,
                         ::testing::Values(Scale{144, true, "At150"}, Scale{192, true, "At200"},
                                           // No set of its own: the 200 % images, reduced.
                                           Scale{168, true, "At175FromTheLargerSet"},
                                           // A package with the 100 % images alone: those, enlarged.
                                           Scale{144, false, "At150FromThe100Images"}),
                         [](const ::testing::TestParamInfo<Scale>& scale) { return std::string(scale.param.name); });

TEST_F(HighDpi, PopupTakesTheScaledSkin) {
  MakeSuitePackage();
  SetDpi(192);
  SetupRun& run = StartWindow();
  ASSERT_NE(nullptr, run.Main());
  ASSERT_TRUE(ClickButton(run.Control(ctlid::kInstall)));
  HWND popup = run.WaitForPopup(L"The selected applications have been installed.", kRunMs);
  ASSERT_NE(nullptr, popup);
  auto s = [](int v) { return ::MulDiv(v, 192, 96); };
  RECT client{};
  ::GetClientRect(popup, &client);
  const SIZE back = m_skin.Size("popup\\popup_01.png");
  EXPECT_EQ(s(back.cx), client.right);
  EXPECT_EQ(s(back.cy), client.bottom);
  const SIZE button = m_skin.Size("button\\n.png");
  const SIZE close = m_skin.Size("x\\x_n.png");
  // One button: it stands where the second one would.
  EXPECT_EQ(Text(RECT{s(245), s(156), s(245) + s(button.cx), s(156) + s(button.cy)}),
            Text(PlaceOf(popup, FindChildById(popup, ctlid::kPopupOk))));
  EXPECT_EQ(Text(RECT{s(351), s(4), s(351) + s(close.cx), s(4) + s(close.cy)}),
            Text(PlaceOf(popup, FindChildById(popup, ctlid::kPopupClose))));
  const AccessibleFacts title = AccessibleOf(popup, ctlid::kPopupTitle);
  RECT place = title.location;
  ::MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(s(13), place.left);
  EXPECT_EQ(s(10), place.top);
  EXPECT_EQ(SkinTextExtent(title.name, s(15)).cy, place.bottom - place.top);
}

// The system tells a window that moved to a monitor of another DPI (or whose scale the user changed)
// by WM_DPICHANGED; another program's message carries no rectangle this program reads, so the window
// keeps its top-left corner.
TEST_F(HighDpi, WindowFollowsADpiChange) {
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(nullptr, form);
  RECT before{};
  ::GetWindowRect(form, &before);
  for (int dpi : {144, 192, 96}) {
    SCOPED_TRACE(dpi);
    ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0);
    ExpectScaledMainWindow(run, dpi);
    RECT now{};
    ::GetWindowRect(form, &now);
    EXPECT_EQ(before.left, now.left);
    EXPECT_EQ(before.top, now.top);
  }
}

}  // namespace
