// The skinned popup in this process over a main window, answered as a user answers it: its two styles,
// each button under the real pointer, Enter and Escape, dragging, and a one-button use after a question.
#include "window/PopupMsg.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "gui/widget/GsButton.h"
#include "support/SkinImages.h"
#include "support/WindowProbe.h"
#include "support/XPointer.h"
#include "text/VnMultiLang.h"
#include "window/ControlIds.h"

using namespace orvotest;

namespace {

class TestMainForm : public vcl::TForm {
public:
  explicit TestMainForm(vcl::TComponent* owner) : vcl::TForm(owner, L"TPopupTestMain") {}
};

class PopupMsgTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!XPointer::Available()) GTEST_SKIP() << "xdotool or the X display is missing";
    m_app.Initialize();
    m_app.CreateForm(m_main);  // the first form: the main form the popup stays above
    m_main->SetBounds(0, 0, 300, 200);
    m_main->Show();
    m_app.CreateForm(MsgDlg);
    ASSERT_TRUE(m_pointer.Release(1));
    ASSERT_TRUE(m_pointer.Release(3));
    ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  }
  void TearDown() override {
    m_pointer.ReleaseHeld();
    MsgDlg = nullptr;
  }

  HWND Popup() { return MsgDlg->Handle(); }
  HWND Button(int id) { return FindChildById(Popup(), id); }
  RECT PlaceOf(int id) {
    RECT r{};
    ::GetWindowRect(Button(id), &r);
    ::MapWindowPoints(nullptr, Popup(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // A screen point inside a button of the popup.
  POINT Inside(int id) {
    RECT r{};
    ::GetWindowRect(Button(id), &r);
    return POINT{r.left + 12, r.top + 8};
  }

  // Shows the popup modally while `user` acts on another thread once it is visible; the result of
  // ShowModal. A user whose acts do not end the popup leaves it after 5 s (answered is false then).
  int ShowAndAct(const std::function<void()>& user) {
    std::atomic<bool> answered{true};
    HWND popup = Popup();
    std::thread person([&] {
      WaitUntil([&] { return ::IsWindowVisible(popup) != FALSE; }, 5000);
      // The keyboard is the first button's once the popup is active, as a person finds it.
      WaitUntil(
          [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            // Keys go to the active window: focus inside a popup that is not yet active catches nothing.
            return ::GetGUIThreadInfo(::GetWindowThreadProcessId(popup, nullptr), &info) && info.hwndActive == popup &&
                   info.hwndFocus == Button(ctlid::kPopupOk) && ::GetForegroundWindow() == popup;
          },
          5000);
      user();
      if (!WaitUntil([&] { return !::IsWindowVisible(popup); }, 5000)) {
        answered = false;
        ::PostMessageW(popup, WM_CLOSE, 0, 0);
      }
    });
    const int result = MsgDlg->ShowModal();
    person.join();
    EXPECT_TRUE(answered) << "the popup did not close";
    return result;
  }
  void ClickAt(POINT p) {
    ASSERT_TRUE(m_pointer.MoveTo(p.x, p.y));
    ASSERT_TRUE(m_pointer.Press(1));
    ASSERT_TRUE(m_pointer.Release(1));
    ASSERT_TRUE(m_pointer.MoveTo(2, 2));
  }

  vcl::TApplication m_app;
  TestMainForm* m_main = nullptr;
  XPointer m_pointer;
};

TEST_F(PopupMsgTest, TakesItsBackgroundsSizeAboveTheMainWindow) {
  SkinImages skin;
  const SIZE back = skin.Size("popup\\popup_01.png");
  ASSERT_GT(back.cx, 0);
  RECT client{}, window{};
  ::GetClientRect(Popup(), &client);
  ::GetWindowRect(Popup(), &window);
  EXPECT_EQ(back.cx, client.right);
  EXPECT_EQ(back.cy, client.bottom);
  EXPECT_EQ((::GetSystemMetrics(SM_CXSCREEN) - back.cx) / 2, window.left);
  EXPECT_EQ((::GetSystemMetrics(SM_CYSCREEN) - back.cy) / 2, window.top);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(Popup(), GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(Popup(), GWL_EXSTYLE));
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "no task-bar button of its own";
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_EQ(m_main->Handle(), ::GetWindow(Popup(), GW_OWNER));
  // The close button, named by its hint.
  const RECT close = PlaceOf(ctlid::kPopupClose);
  EXPECT_EQ(351, close.left);
  EXPECT_EQ(4, close.top);
  EXPECT_EQ(TranslateText(L"Close"), WindowText(Button(ctlid::kPopupClose)));
  EXPECT_EQ(L"Title", ControlText(Popup(), ctlid::kPopupTitle));
  EXPECT_EQ(L"Message", ControlText(Popup(), ctlid::kPopupMessage));
  // 120 px of the 15 px font: the finish popup fits its list of failed applications to it.
  EXPECT_EQ(8, MsgDlg->MessageLines());
}

struct Answer {
  const char* what;
  int style;
  int button;  // control id of the button the user clicks
  int result;
};

class PopupAnswers : public PopupMsgTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(PopupAnswers, EachButtonEndsThePopupWithItsResult) {
  const Answer& answer = GetParam();
  MsgDlg->SetContent("Restart Windows", "Restart now?", answer.style);
  EXPECT_EQ(L"Restart Windows", ControlText(Popup(), ctlid::kPopupTitle));
  EXPECT_EQ(L"Restart now?", ControlText(Popup(), ctlid::kPopupMessage));
  EXPECT_EQ(ShowAndAct([&] { ClickAt(Inside(answer.button)); }), answer.result);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PopupAnswers,
                         ::testing::Values(Answer{"YesOfAQuestion", 1, ctlid::kPopupOk, vcl::mrOk},
                                           Answer{"NoOfAQuestion", 1, ctlid::kPopupCancel, vcl::mrCancel},
                                           Answer{"CloseOfAQuestion", 1, ctlid::kPopupClose, vcl::mrCancel},
                                           Answer{"OkOfAMessage", 0, ctlid::kPopupOk, vcl::mrOk},
                                           Answer{"CloseOfAMessage", 0, ctlid::kPopupClose, vcl::mrCancel}),
                         [](const ::testing::TestParamInfo<Answer>& named) { return std::string(named.param.what); });

TEST_F(PopupMsgTest, AQuestionHasYesAndNoAndAMessageAfterItOneOk) {
  MsgDlg->SetContent("Restart Windows", "Restart now?", 1);
  EXPECT_EQ(113, PlaceOf(ctlid::kPopupOk).left);
  EXPECT_EQ(156, PlaceOf(ctlid::kPopupOk).top);
  EXPECT_EQ(245, PlaceOf(ctlid::kPopupCancel).left);
  EXPECT_EQ(156, PlaceOf(ctlid::kPopupCancel).top);
  EXPECT_EQ(TranslateText(L"YES"), WindowText(Button(ctlid::kPopupOk)));
  EXPECT_EQ(TranslateText(L"NO"), WindowText(Button(ctlid::kPopupCancel)));
  EXPECT_EQ(vcl::mrCancel, ShowAndAct([&] {
              EXPECT_TRUE(IsVisible(Button(ctlid::kPopupCancel)));
              ClickAt(Inside(ctlid::kPopupCancel));
            }));

  MsgDlg->SetContent("Setup Finished", "Done.", 0);
  EXPECT_EQ(245, PlaceOf(ctlid::kPopupOk).left) << "the single button stands where the second would";
  EXPECT_EQ(156, PlaceOf(ctlid::kPopupOk).top);
  EXPECT_EQ(TranslateText(L"OK"), WindowText(Button(ctlid::kPopupOk)));
  EXPECT_EQ(vcl::mrOk, ShowAndAct([&] {
              EXPECT_FALSE(IsVisible(Button(ctlid::kPopupCancel)));
              ClickAt(Inside(ctlid::kPopupOk));
            }));
  // Back to a question: both buttons again.
  MsgDlg->SetContent("Restart Windows", "Restart now?", 1);
  EXPECT_EQ(113, PlaceOf(ctlid::kPopupOk).left);
  EXPECT_EQ(TranslateText(L"YES"), WindowText(Button(ctlid::kPopupOk)));
}

TEST_F(PopupMsgTest, EnterAnswersTheFirstButtonAndEscapeTheCloseButton) {
  MsgDlg->SetContent("Restart Windows", "Restart now?", 1);
  EXPECT_EQ(vcl::mrOk, ShowAndAct([&] { ASSERT_TRUE(m_pointer.Key("Return")); }));
  EXPECT_EQ(vcl::mrCancel, ShowAndAct([&] { ASSERT_TRUE(m_pointer.Key("Escape")); }));
  // A held key's repeats do not answer the next popup: only a new press does.
  EXPECT_EQ(vcl::mrCancel, ShowAndAct([&] {
              const LPARAM repeat = 1 | (1 << 30);
              ::PostMessageW(Popup(), WM_KEYDOWN, VK_RETURN, repeat);
              ::Sleep(300);
              EXPECT_TRUE(::IsWindowVisible(Popup()));
              ASSERT_TRUE(m_pointer.Key("Escape"));
            }));
}

TEST_F(PopupMsgTest, TabMovesBetweenItsTwoButtonsAndEnterOrSpacePressesTheFocusedOne) {
  MsgDlg->SetContent("Restart Windows", "Restart now?", 1);
  struct Case {
    const char* keys[3];
    int result;
  };
  const Case cases[] = {
      {{"Tab", "Return", nullptr}, vcl::mrCancel},        // NO
      {{"Tab", "space", nullptr}, vcl::mrCancel},         // NO by Space
      {{"Tab", "Tab", "Return"}, vcl::mrOk},              // around to YES
      {{"shift+Tab", "Return", nullptr}, vcl::mrCancel},  // backwards to NO
      {{"space", nullptr, nullptr}, vcl::mrOk},           // the first button has the focus
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys[0]) + " " + (c.keys[1] != nullptr ? c.keys[1] : ""));
    EXPECT_EQ(c.result, ShowAndAct([&] {
                for (const char* key : c.keys) {
                  if (key != nullptr) {
                    ASSERT_TRUE(m_pointer.Key(key));
                  }
                }
              }));
  }
  // A single OK button: Tab stays on it.
  MsgDlg->SetContent("Setup Finished", "Done.", 0);
  EXPECT_EQ(vcl::mrOk, ShowAndAct([&] {
              ASSERT_TRUE(m_pointer.Key("Tab"));
              GUITHREADINFO info{};
              info.cbSize = sizeof(info);
              ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(Popup(), nullptr), &info));
              EXPECT_EQ(Button(ctlid::kPopupOk), info.hwndFocus);
              ASSERT_TRUE(m_pointer.Key("Return"));
            }));
}

TEST_F(PopupMsgTest, DraggingTheBackgroundMovesThePopupAlone) {
  MsgDlg->SetContent("Setup Finished", "Done.", 0);
  RECT mainBefore{}, before{}, after{};
  ::GetWindowRect(m_main->Handle(), &mainBefore);
  ::GetWindowRect(Popup(), &before);
  EXPECT_EQ(vcl::mrOk, ShowAndAct([&] {
              const POINT start{before.left + 200, before.top + 100};  // the message area
              ASSERT_TRUE(m_pointer.MoveTo(start.x, start.y));
              ASSERT_TRUE(m_pointer.Press(3));
              ASSERT_TRUE(m_pointer.MoveTo(start.x + 40, start.y + 25));
              ASSERT_TRUE(m_pointer.MoveTo(start.x - 70, start.y + 50));
              ASSERT_TRUE(m_pointer.Release(3));
              WaitUntil(
                  [&] {
                    ::GetWindowRect(Popup(), &after);
                    return after.left == before.left - 70;
                  },
                  3000);
              ClickAt(Inside(ctlid::kPopupOk));
            }));
  EXPECT_EQ(before.left - 70, after.left);
  EXPECT_EQ(before.top + 50, after.top);
  RECT mainAfter{};
  ::GetWindowRect(m_main->Handle(), &mainAfter);
  EXPECT_EQ(mainBefore.left, mainAfter.left);
  EXPECT_EQ(mainBefore.top, mainAfter.top);
}

}  // namespace
