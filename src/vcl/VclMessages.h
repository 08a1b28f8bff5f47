#pragma once
// Private window messages of the framework layer, all in one place.

#include <windows.h>

namespace vcl {

// WM_NOTIFY and the CN_ numbers carry an address in the sender's memory, which the system does not carry
// between processes: they are read only when this thread sent them, and a posted one is dropped.
bool IsUnmarshaledAddressMessage(UINT msg);

// A parent hands WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR* and WM_DRAWITEM of a child control back to that
// child's object under these numbers (the original number plus CN_BASE), with the same parameters.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;

// Runs the functions that TForm::Synchronize calls wait on, on the window's thread; no parameters.
constexpr UINT CM_SYNCHRONIZE = WM_APP + 0x3F00;
// Destroys the form's window outside of any handler that is still running on it (TForm::Close).
constexpr UINT CM_RELEASE = WM_APP + 0x3F01;
// Sets list view column WParam to width LParam once the header has finished the drag step it refused.
constexpr UINT CM_SETCOLUMNWIDTH = WM_APP + 0x3F02;

}  // namespace vcl
