// The popup in this process while the high-contrast theme and its colours change: it takes each new
// scheme's colours at once (WM_SYSCOLORCHANGE) and its skin again when the theme goes (WM_SETTINGCHANGE).
// In its own process, because Wine hands colours set by another process only to programs started later.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>

#include "gui/widget/HighContrast.h"
#include "support/ScreenPixels.h"
#include "support/SkinImages.h"
#include "support/WindowProbe.h"
#include "support/XPointer.h"
#include "window/ControlIds.h"
#include "window/PopupMsg.h"

using namespace orvotest;

namespace {

constexpr std::array<int, 7> kIndices = {COLOR_WINDOW,    COLOR_WINDOWTEXT,    COLOR_BTNFACE, COLOR_BTNTEXT,
                                         COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
constexpr std::array<COLORREF, 7> kBlack = {RGB(0, 0, 0),      RGB(255, 255, 255), RGB(0, 0, 0),    RGB(255, 255, 255),
                                            RGB(26, 235, 255), RGB(0, 0, 0),       RGB(63, 242, 63)};
constexpr std::array<COLORREF, 7> kWhite = {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0),
                                            RGB(55, 0, 110),    RGB(255, 255, 255), RGB(96, 0, 0)};

bool g_highContrast = false;

class TestMainForm : public vcl::TForm {
public:
  explicit TestMainForm(vcl::TComponent* owner) : vcl::TForm(owner, L"TContrastTestMain") {}
};

class ContrastColours : public ::testing::Test {
protected:
  void SetUp() override {
    if (!XPointer::Available()) GTEST_SKIP() << "the X display is missing";
    for (size_t i = 0; i < kIndices.size(); ++i) m_old[i] = ::GetSysColor(kIndices[i]);
    m_previous = gs::SetHighContrastQuery([] { return g_highContrast; });
    m_app.Initialize();
    m_app.CreateForm(m_main);
    m_main->SetBounds(0, 0, 300, 200);
    m_main->Show();
    m_app.CreateForm(MsgDlg);
    MsgDlg->SetContent("Title", "Message", 0);
    MsgDlg->Show();
  }
  void TearDown() override {
    g_highContrast = false;
    (void)gs::SetHighContrastQuery(m_previous);
    ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), m_old.data());
    MsgDlg = nullptr;
  }

  // What the popup shows at a client point once its messages and paints are done.
  COLORREF At(HWND wnd, int x, int y) {
    m_app.ProcessMessages();
    ::UpdateWindow(wnd);
    for (HWND child = ::GetWindow(wnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
      ::UpdateWindow(child);
    HDC dc = ::GetDC(wnd);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::ReleaseDC(wnd, dc);
    return colour;
  }

  vcl::TApplication m_app;
  TestMainForm* m_main = nullptr;
  gs::HighContrastQuery m_previous = nullptr;
  std::array<COLORREF, 7> m_old{};
};

TEST_F(ContrastColours, ThePopupTakesEachSchemesColoursAndItsSkinAgain) {
  HWND popup = MsgDlg->Handle();
  HWND ok = FindChildById(popup, ctlid::kPopupOk);
  SkinImages skin;
  const COLORREF body = At(popup, 5, 100);

  g_highContrast = true;
  for (const auto* scheme : {&kBlack, &kWhite}) {
    // Setting the colours sends WM_SYSCOLORCHANGE to every window.
    ::SetSysColors(static_cast<int>(kIndices.size()), kIndices.data(), scheme->data());
    EXPECT_EQ((*scheme)[1], At(popup, 0, 0)) << "the outline in window text";
    EXPECT_EQ((*scheme)[0], At(popup, 5, 100)) << "the face in window";
    EXPECT_EQ((*scheme)[3], At(ok, 0, 15)) << "the button's frame in button text";
    EXPECT_EQ((*scheme)[2], At(ok, 2, 15)) << "its face in button face";
  }

  g_highContrast = false;
  ::SendMessageW(popup, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  EXPECT_EQ(body, At(popup, 5, 100)) << "the skin's body again";
  EXPECT_TRUE(Near(body, skin.Over("popup\\popup_01.png", 5, 100, RGB(0, 0, 0))));
}

}  // namespace
