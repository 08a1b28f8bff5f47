#pragma once
// Where the skin images lie: the folder ImageResource next to the program file, with the 96-dpi (100 %)
// images in it and the same paths rendered larger in one sub-folder per scale ("150\button\n.png").

#include <string>

#include "vcl/Bitmap.h"

namespace gs {

// The program's folder followed by "ImageResource\".
std::wstring GetImageResourcePath();

// The scales, in percent, that a package may carry a set of images for besides 100.
constexpr int kSkinSetPercents[] = {125, 150, 200};

// The scale a DPI shows the skin at, in percent of the 96-dpi design (144 dpi: 150).
int SkinPercent(int dpi);

// Which file an image (a path under the image folder, e.g. L"button\\n.png") is drawn from at a DPI:
// the set of that scale; else the nearest larger set that has the file, to be reduced; else the nearest
// smaller one (at least the 100 % image), to be enlarged. percent is that file's set.
struct SkinSource {
  std::wstring file;
  int percent = 100;
};
SkinSource SkinSourceFor(const std::wstring& relativePath, int dpi);

// Loads an image of the skin as it shows at dpi into target (32-bit, premultiplied): the file of
// SkinSourceFor, resized smoothly to the scale when it comes from another set. At 96 dpi exactly
// LoadPng of the 100 % file. A missing file is reported as LoadPng reports it and leaves target empty.
void LoadSkinPng(const std::wstring& relativePath, int dpi, vcl::TBitmap* target);

}  // namespace gs
