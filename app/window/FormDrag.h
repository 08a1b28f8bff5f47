#pragma once
// Moves a borderless window while any mouse button is held down on its background.

#include "vcl/Vcl.h"

class FormDrag {
public:
  // Makes `surface` (the form itself or its background image) drag `form`.
  void Attach(vcl::TControl& surface, vcl::TControl& form);

  bool m_bDragging = false;
  int m_DragCursorX = 0;  // screen position of the cursor when the drag began
  int m_DragCursorY = 0;
  int m_DragLeft = 0;  // the window's position when the drag began
  int m_DragTop = 0;
};
