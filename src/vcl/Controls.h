#pragma once
// Controls: TControl keeps the properties every control has; TWinControl backs them with a window;
// TCustomControl is a window that paints itself through Paint; TGraphicControl has no window and is
// painted by its parent, beneath the parent's child windows.

#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Canvas.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace vcl {

class TWinControl;

// Behaviour flags of a control.
using TControlStyle = unsigned;
constexpr TControlStyle csCaptureMouse = 0x1;  // a left press captures the mouse until the left release
constexpr TControlStyle csClickEvents = 0x2;   // a left press and a left release inside fire Click
constexpr TControlStyle csDoubleClicks = 0x4;  // a double click fires DblClick (without: a second press)
constexpr TControlStyle csOpaque = 0x8;        // the control covers its rectangle: nothing is erased beneath

// Whether a control has a sunken border of its own.
enum TBorderStyle { bsNone, bsSingle };

// What CreateWindowEx gets. WinClassName names either a class of this layer (registered on first use
// with the layer's window procedure) or an existing system class (then the window is subclassed).
struct TCreateParams {
  std::wstring Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  std::wstring WinClassName;
};

class TControl : public TComponent {
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  virtual void SetParent(TWinControl* parent);
  TWinControl* Parent() const { return m_parent; }

  int Left() const { return m_left; }
  void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
  int Top() const { return m_top; }
  void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
  int Width() const { return m_width; }
  void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
  int Height() const { return m_height; }
  void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
  // Asks CheckNewSize first: a refused size changes nothing, an adjusted one is taken instead.
  virtual void SetBounds(int left, int top, int width, int height);

  TControlStyle ControlStyle() const { return m_controlStyle; }
  void SetControlStyle(TControlStyle style) { m_controlStyle = style; }

  // With AutoSize on, every new size goes through CanAutoSize (CheckNewSize); turning it on re-checks the
  // current size (AdjustSize).
  bool AutoSize() const { return m_bAutoSize; }
  virtual void SetAutoSize(bool autoSize);
  // The size check of SetBounds: CanResize may refuse or adjust; with AutoSize on, the size CanAutoSize
  // proposes is taken when CanResize accepts it. True when a size (now in width, height) is accepted.
  bool CheckNewSize(int& width, int& height);

  // True while this control holds the mouse (a windowed control the window capture, a windowless one its
  // parent's capture routed to it).
  bool MouseCapture() const;
  void SetMouseCapture(bool capture);

  bool Enabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return m_bVisible; }
  void SetVisible(bool visible);

  std::wstring Caption() const { return m_caption; }
  void SetCaption(const std::wstring& caption);

  // What tests and automation tools find the control by: a windowed control's window ID (GWLP_ID), a
  // windowless control's child id in its parent's accessible object.
  int ControlId() const { return m_controlId; }
  virtual void SetControlId(int id) { m_controlId = id; }

  // What screen readers and UI Automation learn of the control (IAccessible, see vcl/Accessible.h): its
  // role (ROLE_SYSTEM_*; 0: a windowless control is decoration and not shown to them, a windowed one keeps
  // the system's own object), its name and its value.
  virtual long AccessibleRole() const { return 0; }
  virtual std::wstring AccessibleName() { return Caption(); }
  virtual std::wstring AccessibleValue() { return std::wstring(); }

  // Tooltip text; shown only while ShowHint is on.
  std::wstring Hint() const { return m_hint; }
  void SetHint(const std::wstring& hint);
  bool ShowHint() const { return m_bShowHint; }
  void SetShowHint(bool show);

  // A change of the font fires its OnChange, which applies it (FontChanged) unless replaced.
  TFont& Font() { return m_font; }
  virtual void FontChanged();

  virtual void BringToFront();
  virtual void Invalidate();

  // From a layout made for `from` dots per inch to one for `to` (the framework's ChangeScale(M, D)): the
  // font's height, then the position and size, each in that ratio (MulDiv rounding). A control whose size
  // follows its content (AutoSize) takes its content's size at the new font instead.
  virtual void ChangeScale(int to, int from);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;
  // The pointer came onto or left a windowless control (its parent tracks them; a windowed control
  // that wants these fires them itself).
  TNotifyEvent OnMouseEnter, OnMouseLeave;

protected:
  // Called after the stored value has changed; a windowed control passes it on to its window.
  virtual void BoundsChanged() {}
  virtual void EnabledChanged() {}
  virtual void VisibleChanged() {}
  virtual void CaptionChanged() {}
  virtual void HintChanged() {}

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();

  virtual bool CanAutoSize(int& width, int& height);
  virtual bool CanResize(int& width, int& height);
  // With AutoSize on: SetBounds with the current bounds, so that CanAutoSize decides the size.
  virtual void AdjustSize();
  // Only the stored flag, for constructors: a derived class's size rule cannot run before it exists.
  void StoreAutoSize(bool autoSize) { m_bAutoSize = autoSize; }

  // A mouse message in this control's client coordinates: capture, click on release and the mouse
  // events, as the control style asks.
  void MouseMessage(UINT msg, WPARAM wParam, int x, int y);

  // For a window that moved by itself: stores the bounds without passing them back.
  void StoreBounds(int left, int top, int width, int height);
  void StoreCaption(const std::wstring& caption) { m_caption = caption; }
  void StoreVisible(bool visible) { m_bVisible = visible; }

private:
  friend class TWinControl;
  TWinControl* m_parent = nullptr;
  int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  TControlStyle m_controlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  bool m_bEnabled = true;
  bool m_bVisible = true;
  bool m_bShowHint = false;
  bool m_bAutoSize = false;
  bool m_bClicked = false;  // a left press that may still end in a click
  int m_controlId = 0;
  std::wstring m_caption;
  std::wstring m_hint;
  TFont m_font;
};

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* owner);
  // Deletes the controls it parents (newest first), then destroys its window.
  ~TWinControl() override;

  // The window, created on demand (so that a derived CreateParams counts).
  HWND Handle();
  bool HandleAllocated() const { return m_hWnd != nullptr; }
  void DestroyHandle();

  // Replaceable; initially calls this->WndProc. A replacement that does not call on swallows the message.
  TWndMethod WindowProc;
  // Forwarding of child notifications, mouse messages meant for windowless children, then Dispatch.
  virtual void WndProc(TMessage& msg);
  // The control's own message handlers (mouse, keys, focus, paint, position), then the window class's
  // procedure.
  virtual void Dispatch(TMessage& msg);

  // Also the window's GWLP_ID.
  void SetControlId(int id) override;

  void SetParent(TWinControl* parent) override;
  void FontChanged() override;
  void BringToFront() override;
  void Invalidate() override;
  // Itself, then every control it parents.
  void ChangeScale(int to, int from) override;
  void SetFocus();
  // Paints what is invalid now (UpdateWindow).
  void Update();
  void Repaint() {
    Invalidate();
    Update();
  }

  // Paints the window and its windowless children into an off-screen frame first, then copies the
  // frame to the window: no erased state is ever seen.
  bool DoubleBuffered() const { return m_bDoubleBuffered; }
  void SetDoubleBuffered(bool doubleBuffered) { m_bDoubleBuffered = doubleBuffered; }

  // Draws the window, as it would paint itself now, onto dc with its top-left corner at (x, y).
  void PaintTo(HDC dc, int x, int y);

  TKeyEvent OnKeyDown, OnKeyUp;
  TNotifyEvent OnEnter, OnExit;

  // Keyboard navigation: Tab moves through the form's enabled, visible controls with TabStop, in the order
  // of TabOrder (equal orders: the order they were parented).
  bool TabStop() const { return m_bTabStop; }
  void SetTabStop(bool tabStop) { m_bTabStop = tabStop; }
  int TabOrder() const { return m_tabOrder; }
  void SetTabOrder(int order) { m_tabOrder = order; }
  // The window has the keyboard focus.
  bool Focused() const { return m_hWnd != nullptr && ::GetFocus() == m_hWnd; }
  // Whether focus marks are shown (the window's UI state, WM_QUERYUISTATE): as in the system's dialogs,
  // they are hidden until the keyboard has been used to move around.
  bool FocusCuesShown() const { return (m_uiState & UISF_HIDEFOCUS) == 0; }

  // A key pressed on this control that navigates its form (Tab, Escape, Enter): true when the form took
  // it, and the control then never sees it. repeat: the key is held down (auto-repeat).
  virtual bool DialogKey(WORD key, TShiftState shift, bool repeat);

  // Controls parented to this one, in the order they were parented.
  int ControlCount() const { return static_cast<int>(m_controls.size()); }
  TControl* Controls(int i) const;

  // True once destruction has begun: messages then get only the window class's own handling.
  bool IsDestroying() const { return m_bDestroying; }

  // The object behind a window of this layer; null for any other window.
  static TWinControl* FromHandle(HWND wnd);

protected:
  virtual void CreateParams(TCreateParams& params);
  // The window exists: push the state that CreateWindowEx cannot carry.
  virtual void HandleCreated() {}
  // From here on this control and every control inside it get only the window class's own handling:
  // replaced WindowProcs may point into objects that are already gone. Destructors call it first.
  void BeginDestroy();
  // The window class's own handling (DefWindowProc, or the subclassed control's procedure).
  void DefaultHandler(TMessage& msg);

  void BoundsChanged() override;
  void EnabledChanged() override;
  void VisibleChanged() override;
  void CaptionChanged() override;
  void HintChanged() override;

  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  // The window got or lost the keyboard focus.
  virtual void DoEnter();
  virtual void DoExit();
  // The UI state (focus cues) changed.
  virtual void UIStateChanged() { Invalidate(); }

  // WM_PAINT of one of the layer's own windows: the window itself (PaintWindow), then its windowless
  // children in the order they were parented (PaintControls).
  virtual void PaintWindow(HDC dc) { (void)dc; }
  void PaintControls(HDC dc);

private:
  friend class TControl;
  friend LRESULT DispatchToControl(TWinControl* control, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK LayerWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK LayerSubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

  void CreateHandle();
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void WMPaint(TMessage& msg);
  // Hands a mouse message to the windowless child that holds the mouse or lies under it; false when
  // none takes it.
  bool RouteToGraphicControl(const TMessage& msg);
  // The topmost visible and enabled windowless child at a client point, or null.
  TControl* GraphicControlAt(int x, int y) const;
  // WM_GETOBJECT for the client area: the accessible object of a control that has a role.
  bool AccessibleObjectMessage(TMessage& msg);
  // WM_CHANGEUISTATE, WM_UPDATEUISTATE and WM_QUERYUISTATE of the layer's own windows: a child passes a
  // change up, the top-level window applies it and hands it down to every child window.
  bool UIStateMessage(TMessage& msg);
  void TrackMouseControl(TControl* hovered);
  void UpdateTooltip();
  void RemoveTooltip();
  void HandleDestroyed();

  HWND m_hWnd = nullptr;
  bool m_bSubclassed = false;
  WNDPROC m_classWndProc = nullptr;  // a subclassed system control's own window procedure
  bool m_bDestroying = false;
  bool m_bCreating = false;
  bool m_bDoubleBuffered = false;
  bool m_bTabStop = false;
  int m_tabOrder = 0;
  WORD m_uiState = 0;                    // UISF_* flags
  bool m_bErasingFrame = false;          // WM_ERASEBKGND on the off-screen frame, not the window
  TControl* m_captureControl = nullptr;  // the windowless child that holds the mouse
  TControl* m_mouseControl = nullptr;    // the windowless child under the pointer
  HWND m_hTooltip = nullptr;             // the top-level window's shared tooltip, not owned
  HWND m_hTooltipOwner = nullptr;        // the window our tool is registered under
  std::vector<TControl*> m_controls;
};

// Whether size bytes at address lie in this thread's stack, committed: where the system builds what it
// sends a window of this thread, and the only place a message's address may be read when the message
// may have come from another process (which can put any number into it).
bool IsOnThisThreadsStack(const void* address, size_t size);

// A window that draws itself: Paint runs on every WM_PAINT with Canvas on the paint context.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  // Draws on the window only while Paint runs.
  TCanvas* Canvas() { return &m_canvas; }

protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

private:
  TCanvas m_canvas;
};

// A control without a window: its parent paints it (Paint, with Canvas on the parent's paint context,
// the origin at the control's top-left corner and drawing clipped to it) beneath the parent's child
// windows, and routes mouse messages over it to it.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas* Canvas() { return &m_canvas; }

protected:
  friend class TWinControl;
  virtual void Paint() {}
  // Paints onto a context whose origin is the control's top-left corner.
  void PaintOn(HDC dc);
  void EnabledChanged() override { Invalidate(); }

private:
  TCanvas m_canvas;
};

}  // namespace vcl
