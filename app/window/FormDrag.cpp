#include "window/FormDrag.h"

void FormDrag::Attach(vcl::TControl& surface, vcl::TControl& form) {
  vcl::TControl* target = &form;
  surface.OnMouseDown = [this, target](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    const POINT cursor = vcl::CursorPos();
    m_DragCursorX = cursor.x;
    m_DragCursorY = cursor.y;
    m_DragLeft = target->Left();
    m_DragTop = target->Top();
    m_bDragging = true;
  };
  surface.OnMouseMove = [this, target](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    if (!m_bDragging) return;
    const POINT cursor = vcl::CursorPos();
    target->SetBounds(m_DragLeft + (cursor.x - m_DragCursorX), m_DragTop + (cursor.y - m_DragCursorY), target->Width(),
                      target->Height());
  };
  surface.OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { m_bDragging = false; };
}
