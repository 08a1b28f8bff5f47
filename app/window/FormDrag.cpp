#include "window/FormDrag.h"

#include "vcl/Forms.h"

void FormDrag::Attach(vcl::TControl& surface, vcl::TWinControl& form) {
  vcl::TWinControl* target = &form;
  surface.OnMouseDown = [this, target](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    FormMouseDown(*target);
  };
  surface.OnMouseMove = [this, target](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    FormMouseMove(*target);
  };
  surface.OnMouseUp = [this, target](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    FormMouseUp(*target);
  };
}

void FormDrag::FormMouseDown(vcl::TWinControl& form) {
  const POINT cursor = vcl::CursorPos();
  m_DragCursorX = cursor.x;
  m_DragCursorY = cursor.y;
  m_DragLeft = form.Left();
  m_DragTop = form.Top();
  m_bDragging = true;
  // Every button, not only the left one, keeps the moves coming when the cursor outruns the window.
  if (form.HandleAllocated() && ::GetCapture() != form.Handle()) ::SetCapture(form.Handle());
}

void FormDrag::FormMouseMove(vcl::TWinControl& form) {
  if (!m_bDragging) return;
  // A drag whose release went elsewhere (the capture was taken away) is over.
  if (!form.HandleAllocated() || ::GetCapture() != form.Handle()) {
    m_bDragging = false;
    return;
  }
  const POINT cursor = vcl::CursorPos();
  form.SetBounds(m_DragLeft + (cursor.x - m_DragCursorX), m_DragTop + (cursor.y - m_DragCursorY), form.Width(),
                 form.Height());
}

void FormDrag::FormMouseUp(vcl::TWinControl& form) {
  m_bDragging = false;
  if (form.HandleAllocated() && ::GetCapture() == form.Handle()) ::ReleaseCapture();
}
