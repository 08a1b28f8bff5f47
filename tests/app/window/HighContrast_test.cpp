// The whole program while Windows runs a high-contrast theme, looked at on the screen: both windows draw
// a plain face in the theme's colours, every text reads at a contrast ratio of at least 7:1 against what
// lies under it (WCAG relative luminance) in English, German and Russian, the focus mark and the hovered
// button show, and the windows follow the theme when it changes while they are open.
//
// The theme is switched as Windows switches it: the setting where Windows keeps it, the scheme's system
// colours (SetSysColors, which tells every window WM_SYSCOLORCHANGE), then WM_SETTINGCHANGE for
// SPI_SETHIGHCONTRAST. Wine's SystemParametersInfo reports high contrast off whatever is stored and refuses
// SPI_SETHIGHCONTRAST, so SetupQuick reads the stored setting too (tests/support/QuickSetupMain.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/ScreenPixels.h"
#include "support/SetupProgramTest.h"
#include "support/SkinImages.h"
#include "support/WindowProbe.h"
#include "support/XPointer.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

constexpr DWORD kRunMs = 60000;
constexpr wchar_t kContrastKey[] = L"Control Panel\\Accessibility\\HighContrast";

// The system colours of a high-contrast scheme that the windows draw in.
constexpr std::array<int, 7> kIndices = {COLOR_WINDOW,    COLOR_WINDOWTEXT,    COLOR_BTNFACE, COLOR_BTNTEXT,
                                         COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
struct Scheme {
  const char* name;
  std::array<COLORREF, 7> colours;  // in the order of kIndices
  COLORREF Of(int index) const {
    for (size_t i = 0; i < kIndices.size(); ++i)
      if (kIndices[i] == index) return colours[i];
    return 0;
  }
};
// The two schemes Windows ships under these names.
const Scheme kBlack{"High Contrast Black",
                    {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(26, 235, 255),
                     RGB(0, 0, 0), RGB(63, 242, 63)}};
const Scheme kWhite{"High Contrast White",
                    {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(55, 0, 110),
                     RGB(255, 255, 255), RGB(96, 0, 0)}};

// WCAG 2 relative luminance and contrast ratio.
double Luminance(COLORREF c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}
double ContrastRatio(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text's pixels against what lies under it: the commonest colour of its rectangle is the ground, every
// other pixel is ink. The weakest ink's ratio, and how many ink pixels there are.
struct TextContrast {
  double minRatio = 21;
  int ink = 0;
  COLORREF ground = 0;
};
TextContrast MeasureText(ScreenPixels& pixels, const RECT& area) {
  std::map<COLORREF, int> counts;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) ++counts[pixels.At(x, y)];
  TextContrast result;
  if (counts.empty()) return result;
  result.ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                  })->first;
  for (const auto& [colour, count] : counts) {
    if (colour == result.ground) continue;
    result.ink += count;
    result.minRatio = std::min(result.minRatio, ContrastRatio(colour, result.ground));
  }
  return result;
}

std::string Hex(COLORREF c) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

class HighContrast : public SetupProgramTest {
protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    if (!XPointer::Available()) GTEST_SKIP() << "xdotool or the X display is missing";
    for (size_t i = 0; i < kIndices.size(); ++i) m_oldColours[i] = ::GetSysColor(kIndices[i]);
    ASSERT_TRUE(m_pointer.Release(1));
    ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  }
  // The prefix is this program's for all its tests: the theme goes back to what it was.
  void TearDown() override {
    m_pointer.ReleaseHeld();
    StoreSetting(false);
    ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), m_oldColours.data());
    SetupProgramTest::TearDown();
  }

  static void StoreSetting(bool on) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(HKEY_CURRENT_USER, kContrastKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    // What Windows stores: HCF_AVAILABLE and the hot key flags, with HCF_HIGHCONTRASTON when on.
    const std::wstring flags = on ? L"127" : L"126";
    ::RegSetValueExW(key, L"Flags", 0, REG_SZ, reinterpret_cast<const BYTE*>(flags.c_str()),
                     static_cast<DWORD>((flags.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
  static void TellSettingChanged() {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST,
                          reinterpret_cast<LPARAM>(L"WindowMetrics"), SMTO_ABORTIFHUNG, 5000, &result);
  }
  // The theme on in the scheme's colours, as Windows switches it.
  static void ThemeOn(const Scheme& scheme) {
    StoreSetting(true);
    ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), scheme.colours.data());
    TellSettingChanged();
  }
  void ThemeOff() {
    StoreSetting(false);
    ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), m_oldColours.data());
    TellSettingChanged();
  }

  static RECT ScreenRect(HWND wnd) {
    RECT r{};
    ::GetWindowRect(wnd, &r);
    return r;
  }
  static COLORREF ScreenAt(int x, int y) { return ScreenPixels(RECT{x, y, x + 1, y + 1}).At(x, y); }
  // The window shows the plain face of the scheme: its outline and its face.
  static bool ShowsPlainFace(HWND window, const Scheme& scheme) {
    const RECT r = ScreenRect(window);
    return ScreenAt(r.left, r.top) == scheme.Of(COLOR_WINDOWTEXT) &&
           ScreenAt(r.left + 5, (r.top + r.bottom) / 2) == scheme.Of(COLOR_WINDOW) &&
           ScreenAt((r.left + r.right) / 2, r.top + 3) == scheme.Of(COLOR_WINDOW);
  }
  // Every visible button of the window has painted its plain face: its frame in button text, or gray
  // text when disabled.
  static bool ShowsPlainButtons(HWND window, const std::vector<int>& ids, const Scheme& scheme) {
    return std::all_of(ids.begin(), ids.end(), [&](int id) {
      HWND button = FindChildById(window, id);
      if (button == nullptr || !IsVisible(button) || id == ctlid::kAppList) return true;
      const RECT r = ScreenRect(button);
      const COLORREF frame = ScreenAt(r.left, r.top + (r.bottom - r.top) / 2);
      return frame == scheme.Of(IsEnabled(button) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    });
  }
  bool ShowsSkin(HWND form) {
    const RECT r = ScreenRect(form);
    const POINT points[] = {{400, 20}, {5, 300}, {740, 480}, {345, 435}};
    return std::all_of(std::begin(points), std::end(points), [&](const POINT& p) {
      return Near(ScreenAt(r.left + p.x, r.top + p.y), m_skin.MainBackground(p.x, p.y));
    });
  }

  // Every text of window (labels by their accessible places, buttons and the list by their windows) at a
  // ratio of at least 7:1; each measured ratio goes to the test's output as "what: ratio (ink on ground)".
  void ExpectReadable(HWND window, const std::vector<int>& labels, const std::vector<int>& windows,
                      const Scheme& scheme, const std::string& where) {
    struct Text {
      std::string what;
      RECT area;
      bool button;
    };
    std::vector<Text> texts;
    for (int id : labels) {
      const AccessibleFacts text = AccessibleOf(window, id);
      if (!text.found || text.name.empty()) continue;
      ASSERT_LT(text.location.left, text.location.right) << where << ": text " << id << " has no place";
      texts.push_back({"text " + std::to_string(id), text.location, false});
    }
    for (int id : windows) {
      HWND control = FindChildById(window, id);
      if (control == nullptr || !IsVisible(control)) continue;
      RECT area = ScreenRect(control);
      // The list's check boxes are symbols, not text.
      if (id == ctlid::kAppList) area.left += 20;
      texts.push_back({"control " + std::to_string(id), area, id != ctlid::kAppList});
    }
    // One picture in which every button shows its frame: X shows a child window black until it has
    // painted, and a window just shown may still be painting.
    const RECT place = ScreenRect(window);
    std::unique_ptr<ScreenPixels> pixels;
    const bool painted = WaitUntil(
        [&] {
          pixels = std::make_unique<ScreenPixels>(place);
          return std::all_of(texts.begin(), texts.end(), [&](const Text& text) {
            if (!text.button) return true;
            const COLORREF frame = pixels->At(text.area.left, (text.area.top + text.area.bottom) / 2);
            return frame == scheme.Of(COLOR_BTNTEXT) || frame == scheme.Of(COLOR_GRAYTEXT);
          });
        },
        5000);
    EXPECT_TRUE(painted) << where << ": a button never showed its plain face";
    for (const Text& text : texts) {
      const TextContrast measured = MeasureText(*pixels, text.area);
      EXPECT_TRUE(measured.ground == scheme.Of(COLOR_WINDOW) || measured.ground == scheme.Of(COLOR_BTNFACE))
          << where << ": " << text.what << " lies on " << Hex(measured.ground);
      EXPECT_GT(measured.ink, 0) << where << ": " << text.what << " shows no text";
      EXPECT_GE(measured.minRatio, 7.0) << where << ": " << text.what << " on " << Hex(measured.ground);
      char line[160];
      std::snprintf(line, sizeof(line), "%s: %s %.2f:1 on %s\n", where.c_str(), text.what.c_str(), measured.minRatio,
                    Hex(measured.ground).c_str());
      std::fputs(line, stdout);
    }
  }

  // The window's client area as the screen shows it now, one colour a pixel.
  static std::vector<COLORREF> Picture(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    ScreenPixels pixels(RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
    std::vector<COLORREF> picture;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) picture.push_back(pixels.At(origin.x + x, origin.y + y));
    return picture;
  }
  // The window that has the keyboard focus in the program's window thread.
  static HWND FocusOf(HWND form) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info) ? info.hwndFocus : nullptr;
  }

  XPointer m_pointer;
  SkinImages m_skin;
  std::array<COLORREF, 7> m_oldColours{};
};

const std::vector<int> kMainTexts = {ctlid::kSelectApp,        ctlid::kDescription,    ctlid::kDestFolderLabel,
                                     ctlid::kRequirementLabel, ctlid::kAvailableLabel, ctlid::kDestFolderValue,
                                     ctlid::kRequirementValue, ctlid::kAvailableValue, ctlid::kVersion,
                                     ctlid::kStatus,           ctlid::kPercent};
const std::vector<int> kMainWindows = {ctlid::kClearAll, ctlid::kSelectAll, ctlid::kInstall, ctlid::kLeave,
                                       ctlid::kAppList};
const std::vector<int> kPopupTexts = {ctlid::kPopupTitle, ctlid::kPopupMessage};
const std::vector<int> kPopupWindows = {ctlid::kPopupOk, ctlid::kPopupCancel};

struct Language {
  const char* name;
  const char* langId;  // version.ini's; empty: the system's (English here)
};
const Language kLanguages[] = {{"English", ""}, {"German", "0407"}, {"Russian", "0419"}};

class HighContrastRun : public HighContrast,
                        public ::testing::WithParamInterface<std::tuple<Language, const Scheme*>> {};

// A whole install: the window, the run's end with every control disabled, the completion popup and the
// restart question.
TEST_P(HighContrastRun, EveryTextReadsAtSevenToOne) {
  const Language& language = std::get<0>(GetParam());
  const Scheme& scheme = *std::get<1>(GetParam());
  ThemeOn(scheme);
  SuitePackageOptions options;
  options.langId = language.langId;
  MakePackage(options).AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(
      WaitUntil([&] { return ShowsPlainFace(form, scheme) && ShowsPlainButtons(form, kMainWindows, scheme); }, 5000));
  const std::string where = std::string(language.name) + ", " + scheme.name;
  ExpectReadable(form, kMainTexts, kMainWindows, scheme, where + ", window");

  ASSERT_TRUE(ClickButton(run.Control(ctlid::kInstall)));
  HWND popup = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (popup = FindVisibleWindowOf(run.Pid(), L"TMsgDlg")) != nullptr; }, kRunMs));
  ASSERT_TRUE(WaitUntil(
      [&] { return ShowsPlainFace(popup, scheme) && ShowsPlainButtons(popup, kPopupWindows, scheme); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return ShowsPlainButtons(form, kMainWindows, scheme); }, 5000)) << "disabled";
  ExpectReadable(form, kMainTexts, kMainWindows, scheme, where + ", window after the run");
  ExpectReadable(popup, kPopupTexts, kPopupWindows, scheme, where + ", completion");
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupOk)));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return IsVisible(FindChildById(popup, ctlid::kPopupCancel)) && ShowsPlainButtons(popup, kPopupWindows, scheme);
      },
      10000));
  ExpectReadable(popup, kPopupTexts, kPopupWindows, scheme, where + ", restart question");
  ASSERT_TRUE(ClickButton(FindChildById(popup, ctlid::kPopupCancel)));
  EXPECT_EQ(3010, run.WaitForExit(kRunMs));
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSchemes, HighContrastRun,
                         ::testing::Combine(::testing::ValuesIn(kLanguages), ::testing::Values(&kBlack, &kWhite)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == &kBlack ? "Black" : "White");
                         });

// The theme switched on and off while the window is open, by each of the messages Windows sends for it;
// off, the window is the skin again to the last pixel. The scheme's colours are in place from the start:
// Wine gives a running program the colours another process sets only from its next start (each process
// keeps the colours it read; on Windows they are the session's), so a change of the colours alone is
// tested in the program's own process (ContrastColours_test.cpp).
TEST_F(HighContrast, TheWindowsFollowTheThemeWhileOpen) {
  ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), kBlack.colours.data());
  MakePackage().AddStandardApps();
  SetupRun& run = StartWindow();
  HWND form = run.Main();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return ShowsSkin(form); }, 5000));
  ::Sleep(300);
  const std::vector<COLORREF> skin = Picture(form);

  StoreSetting(true);
  TellSettingChanged();
  EXPECT_TRUE(WaitUntil([&] { return ShowsPlainFace(form, kBlack); }, 5000)) << "WM_SETTINGCHANGE";

  StoreSetting(false);
  ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), kBlack.colours.data());
  ASSERT_TRUE(WaitUntil([&] { return ShowsSkin(form); }, 5000)) << "WM_SYSCOLORCHANGE";
  std::vector<COLORREF> again;
  WaitUntil([&] { return (again = Picture(form)) == skin; }, 3000);
  size_t differ = 0;
  for (size_t i = 0; i < std::min(skin.size(), again.size()); ++i) differ += skin[i] != again[i] ? 1 : 0;
  EXPECT_EQ(skin.size(), again.size());
  EXPECT_EQ(0u, differ) << "pixels unlike the skin's before the theme";

  StoreSetting(true);
  ::PostMessageW(form, WM_THEMECHANGED, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return ShowsPlainFace(form, kBlack); }, 5000)) << "WM_THEMECHANGED";

  // The popup shows in the theme's colours too, and follows the theme while it is open.
  ASSERT_TRUE(ClickButton(run.Control(ctlid::kInstall)));
  HWND popup = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (popup = FindVisibleWindowOf(run.Pid(), L"TMsgDlg")) != nullptr; }, kRunMs));
  EXPECT_TRUE(WaitUntil([&] { return ShowsPlainFace(popup, kBlack); }, 5000));
  ExpectReadable(popup, kPopupTexts, kPopupWindows, kBlack, "English, High Contrast Black, popup after a switch");
  StoreSetting(false);
  TellSettingChanged();
  EXPECT_TRUE(WaitUntil([&] { return ShowsSkin(form); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return !ShowsPlainFace(popup, kBlack); }, 5000));
  run.End();
}

// The keyboard's focus mark and the button under the pointer, in both schemes.
TEST_F(HighContrast, FocusMarkAndHoveredButtonShowInTheThemesColours) {
  MakePackage().AddStandardApps();
  for (const Scheme* scheme : {&kBlack, &kWhite}) {
    SCOPED_TRACE(scheme->name);
    ThemeOn(*scheme);
    SetupRun& run = StartWindow();
    HWND form = run.Main();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ShowsPlainFace(form, *scheme); }, 5000));
    HWND clearAll = run.Control(ctlid::kClearAll);
    HWND selectAll = run.Control(ctlid::kSelectAll);
    // A click on the background gives the window the keyboard; Tab goes from the list to Clear All.
    RECT r = ScreenRect(form);
    ASSERT_TRUE(m_pointer.MoveTo(r.left + 5, r.top + 300) && m_pointer.Press(1) && m_pointer.Release(1));
    ASSERT_TRUE(m_pointer.MoveTo(2, 2));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(form) == run.Control(ctlid::kAppList); }, 5000));
    ASSERT_TRUE(m_pointer.Key("Tab"));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(form) == clearAll; }, 5000));
    // The dotted mark three pixels inside the frame, every other pixel; none on the other buttons.
    const RECT focused = ScreenRect(clearAll);
    EXPECT_TRUE(WaitUntil(
        [&] {
          return ScreenAt(focused.left + 3, focused.top + 3) == scheme->Of(COLOR_BTNTEXT) &&
                 ScreenAt(focused.left + 4, focused.top + 3) == scheme->Of(COLOR_BTNFACE) &&
                 ScreenAt(focused.left + 5, focused.top + 3) == scheme->Of(COLOR_BTNTEXT);
        },
        5000));
    const RECT other = ScreenRect(selectAll);
    EXPECT_EQ(scheme->Of(COLOR_BTNFACE), ScreenAt(other.left + 3, other.top + 3));

    // Under the pointer: the highlight face with its caption at 7:1 or more.
    ASSERT_TRUE(m_pointer.MoveTo((other.left + other.right) / 2, other.bottom - 3));
    EXPECT_TRUE(
        WaitUntil([&] { return ScreenAt(other.left + 1, other.top + 5) == scheme->Of(COLOR_HIGHLIGHT); }, 5000));
    ScreenPixels pixels(other);
    const TextContrast hovered = MeasureText(pixels, other);
    EXPECT_EQ(scheme->Of(COLOR_HIGHLIGHT), hovered.ground);
    EXPECT_GT(hovered.ink, 0);
    EXPECT_GE(hovered.minRatio, 7.0);
    std::printf("%s, hovered button: %.2f:1 on %s\n", scheme->name, hovered.minRatio, Hex(hovered.ground).c_str());
    ASSERT_TRUE(m_pointer.MoveTo(2, 2));
    run.End();
    ASSERT_TRUE(WaitForProcessEnd(run.Pid(), 10000));
  }
}

}  // namespace
