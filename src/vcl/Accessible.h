#pragma once
// What screen readers and UI Automation (through its MSAA bridge) learn of the layer's windows: the
// standard accessibility interface, IAccessible, for the client area of a window whose control has an
// accessible role. The object names the control itself (role, name, value, state) and, by their control
// ids, the children a person sees: windowless ones (labels) as simple elements, windowed ones as objects
// of their own.

#include <windows.h>

namespace vcl {

// WM_GETOBJECT for the client area of wnd (one of the layer's windows): the object, as LresultFromObject
// gives it to the caller (the system carries it to another process). 0 when the system's accessibility
// library cannot be loaded; the caller then leaves the message to the system's own object.
LRESULT AccessibleClientResult(HWND wnd, WPARAM wParam);

}  // namespace vcl
