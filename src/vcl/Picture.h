#pragma once
// A picture holding one bitmap, as image controls keep their image.

#include <memory>

#include "vcl/Bitmap.h"
#include "vcl/Classes.h"

namespace vcl {

class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The picture's bitmap, made empty on first use; the picture owns it.
  TBitmap* Bitmap();
  // Copies the given bitmap into the picture's own (null empties it).
  void SetBitmap(TBitmap* bitmap) { Bitmap()->Assign(bitmap); }
  bool HasBitmap() const { return m_bitmap != nullptr; }
  int Width() const { return m_bitmap ? m_bitmap->Width() : 0; }
  int Height() const { return m_bitmap ? m_bitmap->Height() : 0; }

  // Takes a copy of another picture or of a bitmap; null drops the bitmap.
  void Assign(TPersistent* source) override;

  // Fired whenever the bitmap changes (content, size, format) or is dropped.
  TNotifyEvent OnChange;

private:
  void Changed();

  std::unique_ptr<TBitmap> m_bitmap;
};

}  // namespace vcl
