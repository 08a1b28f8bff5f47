#pragma once
// The skin images of the build (ImageResource beside the test programs), loaded as the program loads
// them, and what a window that puts one over another shows: the expected pixels of a skinned window.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "vcl/Bitmap.h"

namespace orvotest {

// The size of a one-line text in the skin's font (Arial) of the given cell height, as the labels and
// captions measure it.
SIZE SkinTextExtent(const std::wstring& text, int cellHeight);

class SkinImages {
public:
  // The image at a path below ImageResource ("button\\n.png"), loaded once; empty when missing.
  vcl::TBitmap& Image(const std::string& name);
  SIZE Size(const std::string& name);
  // The colour of an image's pixel drawn over an opaque colour (the images are premultiplied).
  COLORREF Over(const std::string& name, int x, int y, COLORREF under);
  // The main window's background as the program builds it: setup_back.png with the destination field
  // (progress_bar\PG_bar02.png) drawn at (338, 419).
  COLORREF MainBackground(int x, int y);

private:
  std::map<std::string, std::unique_ptr<vcl::TBitmap>> m_images;
};

}  // namespace orvotest
