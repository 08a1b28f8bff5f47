#pragma once
// What a control offers for being drawn into a bitmap that stands for a skinned ancestor's surface,
// callable without knowing its class.

#include "vcl/Bitmap.h"

namespace gs {

class GsComposable {
public:
  // Gives bitmap the control's size and draws the control into it.
  virtual void PaintToBitmap(vcl::TBitmap* bitmap) = 0;
  // Draws the control at its position into bitmap, whose size stays.
  virtual void ComposeInto(vcl::TBitmap* bitmap, bool withChildren) = 0;

protected:
  ~GsComposable() = default;
};

}  // namespace gs
