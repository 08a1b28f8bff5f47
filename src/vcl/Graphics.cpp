#include "vcl/Graphics.h"

#include <map>
#include <mutex>
#include <utility>

#include "system/UniqueHandle.h"

namespace vcl {

namespace {

struct FontCache {
  std::mutex lock;
  std::map<std::pair<std::wstring, int>, rook::ScopedFont> fonts;
};

FontCache& Cache() {
  static FontCache* cache = new FontCache;  // never destroyed: windows may use the fonts until the very end
  return *cache;
}

}  // namespace

HFONT GetSharedFont(const TFont& font) {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  auto key = std::make_pair(font.Name, font.Height);
  auto it = cache.fonts.find(key);
  if (it != cache.fonts.end()) return it->second.Get();
  HFONT created =
      ::CreateFontW(font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
  if (created == nullptr) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  HFONT result = created;
  cache.fonts.emplace(std::move(key), rook::ScopedFont(created));
  return result;
}

}  // namespace vcl
