#pragma once
// A plain edit box that can copy its own rendering into a skinned ancestor's 32-bit bitmap.

#include "vcl/Bitmap.h"
#include "vcl/StdCtrls.h"

namespace gs {

class GsEdit : public vcl::TEdit {
public:
  explicit GsEdit(vcl::TComponent* owner) : vcl::TEdit(owner) {}

  // Copies the edit's rendering, opaque, to its position in bitmap (32-bit), inside the clip region the
  // bitmap's canvas has. Only with withChildren; an invisible edit (which parents pass on only when
  // forced) draws nothing.
  void ComposeInto(vcl::TBitmap* bitmap, bool withChildren, bool force);
};

}  // namespace gs
