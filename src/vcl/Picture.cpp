/*
 * Holds one bitmap, created on demand, and turns both its change events and its removal into the
 * picture's own OnChange.
 */
#include "vcl/Picture.h"

namespace vcl {

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

TBitmap* TPicture::Bitmap() {
  if (!m_bitmap) {
    m_bitmap = std::make_unique<TBitmap>();
    // The handler keeps a raw pointer to this picture, which is one reason copying is deleted.
    m_bitmap->OnChange = [this](TObject*) { Changed(); };
  }
  return m_bitmap.get();
}

void TPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    m_bitmap.reset();
    Changed();
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    if (picture == this) return;
    if (picture->m_bitmap) {
      // No Changed() here: the handler set in Bitmap() passes the bitmap's own event on.
      Bitmap()->Assign(picture->m_bitmap.get());
    } else {
      m_bitmap.reset();
      Changed();
    }
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    Bitmap()->Assign(bitmap);
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace vcl
