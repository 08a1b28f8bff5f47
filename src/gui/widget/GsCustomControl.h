#pragma once
// The base of the windowed skinned controls. Such a control keeps a real window (input, focus, z-order,
// mouse capture) but draws every frame itself: in an off-screen 32-bit bitmap of its size it puts the
// background that lies under it (InputBkgnd, a bitmap of the parent's background in the parent's client
// coordinates), then its root widget, and copies the frame onto the window in one call. The visual state
// lives in the root widget, which the control creates on first use, owns, and feeds with the window's
// mouse messages; hover and leave are tracked with TrackMouseEvent.

#include <windows.h>

#include "gui/graphics/AlphaFormat.h"
#include "gui/widget/GsWidget.h"
#include "vcl/Bitmap.h"
#include "vcl/Controls.h"

namespace gs {

class GsImage;

// How the controls reach TrackMouseEvent; tests put a recorder in between to see the hover delays asked
// for. Returns the previous function; null restores the system's.
using TrackMouseEventProc = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
TrackMouseEventProc SetTrackMouseEventProc(TrackMouseEventProc proc);

class GsCustomControl : public vcl::TCustomControl {
public:
  explicit GsCustomControl(vcl::TComponent* owner);
  // Deletes the widget with its subtree.
  ~GsCustomControl() override;

  // The root widget, made by CreateWidget on first use; the control then takes the widget's size.
  GsWidget* Widget();

  // Repeats the mouse-down of a button held still over the control, at hover delays that shrink from
  // 200 ms by 20 ms a repeat down to 20 ms.
  bool Repeated() const { return m_bRepeated; }
  void SetRepeated(bool repeated) { m_bRepeated = repeated; }
  // Not owned. Repaints when it changes.
  vcl::TBitmap* InputBkgnd() const { return m_inputBkgnd; }
  void SetInputBkgnd(vcl::TBitmap* background);
  // A second background source for buttons; not owned.
  GsImage* BackgroundImage() const { return m_backgroundImage; }
  void SetBackgroundImage(GsImage* image) { m_backgroundImage = image; }
  // Stored only; no drawing reads it.
  GsAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  void SetAlphaFormat(GsAlphaFormat format) { m_alphaFormat = format; }
  // The pointer is inside the client rectangle as far as the control knows.
  bool MouseInside() const { return m_bMouseInside; }
  // A Space or Enter key-down was passed to the widget and its key-up not yet.
  bool KeyHeld() const { return m_bKeyHeld; }
  // The left button went down on this control and was not yet released.
  bool LeftDown() const { return m_bLeftDown; }
  DWORD HoverTime() const { return m_hoverTime; }

  // Fired after every Paint.
  vcl::TNotifyEvent OnPainted;

  // Gives bitmap the control's size and renders one frame into it without showing it.
  virtual void PaintToBitmap(vcl::TBitmap* bitmap);
  // Draws the control (and with withChildren its skinned child controls and labels) into a bitmap that
  // stands for an ancestor's surface, at the control's position relative to the canvas origin.
  virtual void ComposeInto(vcl::TBitmap* bitmap, bool withChildren, bool force);
  // The plain rectangle test that decides MouseInside.
  virtual bool ContainsPoint(int x, int y);
  // Takes the widget's width and height.
  virtual void FitToWidget();
  // One frame into bitmap: the background under the control, then the widget; with present, the frame
  // is then copied onto the window.
  virtual void RenderControl(vcl::TBitmap* bitmap, bool present);
  // Runs on WM_ERASEBKGND, which is then swallowed: the frame replaces the old pixels without an erased
  // state in between.
  virtual void EraseBackground() {}

  void SetEnabled(bool enabled) override;
  void WndProc(vcl::TMessage& msg) override;
  void Dispatch(vcl::TMessage& msg) override;

protected:
  virtual GsWidget* CreateWidget() = 0;

  void Paint() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void KeyDown(WORD& key, vcl::TShiftState shift) override;
  void KeyUp(WORD& key, vcl::TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;

  // Asks for WM_MOUSELEAVE, and with Repeated for WM_MOUSEHOVER after HoverTime.
  void TrackMouse();

private:
  void MouseHover(WPARAM wParam, LPARAM lParam);
  void MouseLeft();

  GsWidget* m_widget = nullptr;  // owned
  bool m_bRepeated = false;
  bool m_bMouseInside = false;
  bool m_bKeyHeld = false;
  bool m_bLeftDown = false;
  vcl::TBitmap* m_inputBkgnd = nullptr;
  GsImage* m_backgroundImage = nullptr;
  GsAlphaFormat m_alphaFormat = gafDefined;
  DWORD m_hoverTime = 200;
};

}  // namespace gs
