/*
 * Finds the skin images on disk and loads them at the size a DPI calls for. SkinSourceFor turns
 * the DPI into a percentage and picks one file from the scale folders; LoadSkinPng loads that file
 * straight into the target when the scale matches, or else resamples it from a scratch bitmap. The
 * folder and the choice of file are worked out afresh on each call.
 */
#include "gui/widget/ImageResourcePath.h"

#include <windows.h>

#include "gui/graphics/BitmapView.h"
#include "gui/graphics/ImageLoader.h"
#include "gui/graphics/pixels/PixelResample.h"
#include "system/FileExists.h"

namespace gs {

std::wstring GetImageResourcePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD len = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (len == 0) return L"ImageResource\\";
    // A path that does not fit is cut off and returns the full buffer size, so only a smaller
    // length is complete; otherwise the buffer doubles.
    if (len < path.size()) {
      path.resize(len);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"ImageResource\\";
}

int SkinPercent(int dpi) { return dpi > 0 ? ::MulDiv(dpi, 100, 96) : 100; }

SkinSource SkinSourceFor(const std::wstring& relativePath, int dpi) {
  const std::wstring folder = GetImageResourcePath();
  const int percent = SkinPercent(dpi);
  SkinSource source{folder + relativePath, 100};
  if (percent <= 100) return source;  // below 100 %: the 100 % image is the nearest larger one
  // The sets run from small to large: the first at or above the scale is the nearest larger one; the
  // last below it, the nearest smaller.
  for (int set : kSkinSetPercents) {
    // At 168 dpi the scale is 175: 125 and 150 are remembered in turn if present, then 200 is
    // returned; without a 200 file, 150 is enlarged.
    const std::wstring file = folder + std::to_wstring(set) + L"\\" + relativePath;
    if (!rook::FileExists(file)) continue;
    if (set >= percent) return SkinSource{file, set};
    source = SkinSource{file, set};
  }
  return source;
}

void LoadSkinPng(const std::wstring& relativePath, int dpi, vcl::TBitmap* target) {
  const SkinSource source = SkinSourceFor(relativePath, dpi);
  const int percent = SkinPercent(dpi);
  if (source.percent == percent) {
    LoadPng(source.file, target);
    return;
  }
  vcl::TBitmap drawn;
  drawn.SetPixelFormat(vcl::pf32bit);
  LoadPng(source.file, &drawn);
  target->SetPixelFormat(vcl::pf32bit);
  if (drawn.Empty()) {
    target->SetSize(0, 0);
    return;
  }
  // A 40-pixel-wide image from the 200 set becomes 35 wide at 175 %.
  target->SetSize(::MulDiv(drawn.Width(), percent, source.percent), ::MulDiv(drawn.Height(), percent, source.percent));
  ResamplePixels(ViewOf(&drawn), ViewOf(target));
}

}  // namespace gs
