#pragma once
// Controls: TControl keeps the properties every control has; TWinControl backs them with a window.

#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace vcl {

class TWinControl;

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
  void SetBounds(int left, int top, int width, int height);

  bool Enabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return m_bVisible; }
  void SetVisible(bool visible);

  std::wstring Caption() const { return m_caption; }
  void SetCaption(const std::wstring& caption);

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

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;

protected:
  // Called after the stored value has changed; a windowed control passes it on to its window.
  virtual void BoundsChanged() {}
  virtual void EnabledChanged() {}
  virtual void VisibleChanged() {}
  virtual void CaptionChanged() {}
  virtual void HintChanged() {}

  virtual void Click();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

  // For a window that moved by itself: stores the bounds without passing them back.
  void StoreBounds(int left, int top, int width, int height);
  void StoreCaption(const std::wstring& caption) { m_caption = caption; }
  void StoreVisible(bool visible) { m_bVisible = visible; }

private:
  friend class TWinControl;
  TWinControl* m_parent = nullptr;
  int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  bool m_bEnabled = true;
  bool m_bVisible = true;
  bool m_bShowHint = false;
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
  // Default handling: events, forwarding of child notifications, then the window class's own procedure.
  virtual void WndProc(TMessage& msg);

  // GWLP_ID of the window, so that tests and other processes find the control.
  void SetControlId(int id);
  int ControlId() const { return m_controlId; }

  void SetParent(TWinControl* parent) override;
  void FontChanged() override;
  void BringToFront() override;
  void Invalidate() override;
  void SetFocus();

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

private:
  friend class TControl;
  friend LRESULT DispatchToControl(TWinControl* control, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK LayerWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK LayerSubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR refData);

  void CreateHandle();
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void UpdateTooltip();
  void RemoveTooltip();
  void HandleDestroyed();

  HWND m_hWnd = nullptr;
  bool m_bSubclassed = false;
  bool m_bDestroying = false;
  bool m_bCreating = false;
  int m_controlId = 0;
  HWND m_hTooltip = nullptr;       // the top-level window's shared tooltip, not owned
  HWND m_hTooltipOwner = nullptr;  // the window our tool is registered under
  std::vector<TControl*> m_controls;
};

}  // namespace vcl
