/*
 * Carries frames out of the root widget and input into it. Paint makes a fresh bitmap that
 * RenderControl fills, while ComposeInto draws into an ancestor's bitmap and adds no background.
 * The mouse and key handlers update the flags here, then pass the event to the widget and on to
 * the framework. m_bLeftDown, m_bMouseInside and m_hoverTime tie the mouse handlers together,
 * since a hover with a button held becomes another MouseDown.
 */
#include "gui/widget/GsCustomControl.h"

#include "gui/graphics/BitmapCopy.h"
#include "gui/widget/GsLabel.h"
#include "system/Assert.h"

namespace gs {

namespace {

constexpr DWORD kRestHoverTime = 200;
constexpr DWORD kHoverStep = 20;

TrackMouseEventProc g_trackMouseEvent = ::TrackMouseEvent;

}  // namespace

TrackMouseEventProc SetTrackMouseEventProc(TrackMouseEventProc proc) {
  TrackMouseEventProc previous = g_trackMouseEvent;
  g_trackMouseEvent = proc != nullptr ? proc : ::TrackMouseEvent;
  return previous;
}

GsCustomControl::GsCustomControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {}

GsCustomControl::~GsCustomControl() {
  BeginDestroy();
  delete m_widget;
  m_widget = nullptr;
}

GsWidget* GsCustomControl::Widget() {
  if (m_widget == nullptr) {
    m_widget = CreateWidget();
    ORVO_ASSERT(m_widget != nullptr);
    m_widget->SetOwner(this);
    // m_widget is already set here because an overridden SetBounds may call Widget() itself, as
    // the progress bar's does; with the pointer still null, that call would create another widget
    // and recurse.
    SetBounds(Left(), Top(), m_widget->Width(), m_widget->Height());
  }
  return m_widget;
}

void GsCustomControl::SetInputBkgnd(vcl::TBitmap* background) {
  // Only the pointers are compared: after new content is drawn into the same bitmap, the caller
  // has to call Invalidate itself.
  if (background == m_inputBkgnd) return;
  m_inputBkgnd = background;
  Invalidate();
}

void GsCustomControl::Paint() {
  vcl::TBitmap frame;
  frame.SetPixelFormat(vcl::pf32bit);
  frame.SetSize(Width(), Height());  // a new image is transparent black where no background covers it
  RenderControl(&frame, true);
  if (OnPainted) OnPainted(this);
}

void GsCustomControl::RenderControl(vcl::TBitmap* bitmap, bool present) {
  // An opaque copy: the frame starts as the parent's background under the control, alpha included.
  if (m_inputBkgnd != nullptr)
    CopyBitmapToBitmap(bitmap, vcl::TRect{0, 0, Width(), Height()}, m_inputBkgnd, vcl::TPoint{Left(), Top()});
  Widget()->SetCaption(Caption());
  Widget()->PaintTree(bitmap);
  if (present) Canvas()->Draw(0, 0, bitmap);
}

void GsCustomControl::PaintToBitmap(vcl::TBitmap* bitmap) {
  bitmap->SetSize(Width(), Height());
  RenderControl(bitmap, false);
}

void GsCustomControl::ComposeInto(vcl::TBitmap* bitmap, bool withChildren, bool) {
  HDC dc = bitmap->Canvas()->Handle();
  POINT origin{0, 0};
  ::GetViewportOrgEx(dc, &origin);
  GsWidget* widget = Widget();
  // The widget borrows the control's position for one paint and then returns to (0, 0), where
  // RenderControl needs it. The children are placed by moving the origin instead: from (10, 10), a
  // control at (5, 8) puts its child at (2, 3) on pixel (17, 21).
  widget->SetLeft(Left());
  widget->SetTop(Top());
  widget->SetCaption(Caption());
  widget->PaintTree(bitmap);
  widget->SetLeft(0);
  widget->SetTop(0);
  ::SetViewportOrgEx(dc, origin.x + Left(), origin.y + Top(), nullptr);
  if (withChildren) {
    for (int i = 0; i < ControlCount(); ++i) {
      vcl::TControl* child = Controls(i);
      if (auto* control = dynamic_cast<GsCustomControl*>(child))
        control->ComposeInto(bitmap, withChildren, false);
      else if (auto* label = dynamic_cast<GsLabel*>(child))
        label->ComposeInto(bitmap, withChildren);
    }
  }
  ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

bool GsCustomControl::ContainsPoint(int x, int y) { return x >= 0 && x < Width() && y >= 0 && y < Height(); }

void GsCustomControl::FitToWidget() { SetBounds(Left(), Top(), Widget()->Width(), Widget()->Height()); }

void GsCustomControl::SetEnabled(bool enabled) {
  vcl::TCustomControl::SetEnabled(enabled);
  Widget()->SetEnabled(enabled);
  Invalidate();
}

void GsCustomControl::WndProc(vcl::TMessage& msg) {
  switch (msg.Msg) {
    case WM_ERASEBKGND:
      EraseBackground();
      msg.Result = 1;
      return;
    case WM_CAPTURECHANGED:
      // Once the capture is gone, the button-up may go to another window. A flag left set would
      // make MouseMove take the next entry for a drag coming back and fire no OnMouseEnter.
      m_bLeftDown = false;
      break;
    default:
      break;
  }
  vcl::TCustomControl::WndProc(msg);
}

void GsCustomControl::Dispatch(vcl::TMessage& msg) {
  if (msg.Msg == WM_MOUSEHOVER)
    MouseHover(msg.WParam, msg.LParam);
  else if (msg.Msg == WM_MOUSELEAVE)
    MouseLeft();
  vcl::TCustomControl::Dispatch(msg);
}

void GsCustomControl::TrackMouse() {
  if (!HandleAllocated()) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE | (m_bRepeated ? TME_HOVER : 0u);
  track.hwndTrack = Handle();
  track.dwHoverTime = m_hoverTime;
  // Windows ends the tracking once it has posted the leave or hover message asked for, so one
  // request does not last for the control's lifetime.
  g_trackMouseEvent(&track);
}

void GsCustomControl::MouseMove(vcl::TShiftState shift, int x, int y) {
  if ((shift & vcl::ssLeft) == 0) m_hoverTime = kRestHoverTime;
  if (!ContainsPoint(x, y)) {
    m_bMouseInside = false;
  } else if (!m_bMouseInside || m_bLeftDown) {
    // Dragging out and back in with the button held is no new entry.
    const bool entry = !m_bMouseInside && !m_bLeftDown;
    // With the left button held, every move inside comes here too, so a press that travels
    // restarts its hover wait and repeats only after the pointer rests.
    TrackMouse();
    m_bMouseInside = true;
    if (entry && OnMouseEnter) OnMouseEnter(this);
  }
  Widget()->MouseMove(shift, x, y);
  vcl::TCustomControl::MouseMove(shift, x, y);
}

void GsCustomControl::MouseLeft() {
  m_bMouseInside = false;
  Widget()->MouseLeave();
  if (OnMouseLeave) OnMouseLeave(this);
}

void GsCustomControl::MouseHover(WPARAM wParam, LPARAM lParam) {
  // Wine leaves the mouse buttons out of this message's key state; the thread's input state at this
  // message holds them (on Windows they are in both).
  if (::GetKeyState(VK_LBUTTON) < 0) wParam |= MK_LBUTTON;
  if (::GetKeyState(VK_RBUTTON) < 0) wParam |= MK_RBUTTON;
  if (::GetKeyState(VK_MBUTTON) < 0) wParam |= MK_MBUTTON;
  // The MK_* bits of the message are the shift state's bits.
  const auto shift =
      static_cast<vcl::TShiftState>(wParam) & (vcl::ssLeft | vcl::ssRight | vcl::ssMiddle | vcl::ssShift | vcl::ssCtrl);
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  // One hover gives at most one press, left before right before middle. It goes through the
  // virtual MouseDown, so the widget and the framework see it like a real one.
  if (wParam & MK_LBUTTON)
    MouseDown(vcl::mbLeft, shift, x, y);
  else if (wParam & MK_RBUTTON)
    MouseDown(vcl::mbRight, shift, x, y);
  else if (wParam & MK_MBUTTON)
    MouseDown(vcl::mbMiddle, shift, x, y);
  // The delays run 200, 180 and so on down to 40, 20, 20: at 20 the test fails, which keeps the
  // subtraction from giving zero. Right and middle repeats stay at 200.
  if (shift & vcl::ssLeft)
    m_hoverTime = m_hoverTime >= 2 * kHoverStep ? m_hoverTime - kHoverStep : kHoverStep;
  else
    m_hoverTime = kRestHoverTime;
  // Every hover re-arms the tracking: a button held still keeps repeating.
  TrackMouse();
}

void GsCustomControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (button == vcl::mbLeft) m_bLeftDown = true;
  Widget()->MouseDown(button, shift, x, y);
  vcl::TCustomControl::MouseDown(button, shift, x, y);
}

void GsCustomControl::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (button == vcl::mbLeft && m_bLeftDown) m_bLeftDown = false;
  m_hoverTime = kRestHoverTime;
  Widget()->MouseUp(button, shift, x, y);
  vcl::TCustomControl::MouseUp(button, shift, x, y);
}

void GsCustomControl::KeyDown(WORD& key, vcl::TShiftState shift) {
  // Keyboard auto-repeat reaches the widget once per press.
  if ((key == VK_SPACE || key == VK_RETURN) && !m_bKeyHeld) {
    // One flag covers both keys: Enter pressed while Space is held is not passed to the widget,
    // and whichever is released first ends the hold.
    m_bKeyHeld = true;
    Widget()->KeyDown(key, shift);
  }
  vcl::TCustomControl::KeyDown(key, shift);
}

void GsCustomControl::KeyUp(WORD& key, vcl::TShiftState shift) {
  // When no press was passed on before, as when the key went down in another window, the widget
  // gets no release either.
  if ((key == VK_SPACE || key == VK_RETURN) && m_bKeyHeld) {
    m_bKeyHeld = false;
    Widget()->KeyUp(key, shift);
  }
  vcl::TCustomControl::KeyUp(key, shift);
}

void GsCustomControl::DoEnter() {
  Invalidate();
  vcl::TCustomControl::DoEnter();
}

void GsCustomControl::DoExit() {
  Invalidate();
  vcl::TCustomControl::DoExit();
}

}  // namespace gs
