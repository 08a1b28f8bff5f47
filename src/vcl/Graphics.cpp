/*
 * Keeps the settings of fonts and brushes and makes the matching GDI objects only when Handle()
 * asks for them. A setter that finds a real difference stores it and goes through Changed, which
 * sets the outdated object aside, runs OnChange and deletes that object last. GetSharedFont works
 * apart from this: it hands out fonts from one locked, process-wide cache, whatever handle the
 * TFont itself holds.
 */
#include "vcl/Graphics.h"

#include <map>
#include <mutex>
#include <utility>

namespace vcl {

namespace {

HFONT CreateFontFor(const std::wstring& name, int height) {
  return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
}

struct FontCache {
  std::mutex lock;
  std::map<std::pair<std::wstring, int>, rook::ScopedFont> fonts;
};

FontCache& Cache() {
  static FontCache* cache = new FontCache;  // never destroyed: windows may use the fonts until the very end
  return *cache;
}

}  // namespace

COLORREF ColorToRGB(TColor color) {
  // A set top bit makes the value negative: clWindow is 0xFF000005, so index 5 goes to
  // GetSysColor.
  if (color < 0) return ::GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::SetName(const std::wstring& name) {
  if (name == m_name) return;
  m_name = name;
  Changed(true);
}

void TFont::SetHeight(int height) {
  if (height == m_height) return;
  m_height = height;
  Changed(true);
}

void TFont::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  // The colour is no part of the GDI font, so the handle stays.
  Changed(false);
}

HFONT TFont::Handle() {
  if (!m_handle) m_handle.Reset(CreateFontFor(m_name, m_height));
  // The stock font is not stored in m_handle: it is not ours to delete, and the next call tries
  // CreateFontFor again.
  if (!m_handle) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return m_handle.Get();
}

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  // Compared before the fields are overwritten; a source differing only in colour keeps the
  // present handle.
  const bool newHandle = source.m_name != m_name || source.m_height != m_height;
  m_name = source.m_name;
  m_height = source.m_height;
  m_color = source.m_color;
  Changed(newHandle);
}

void TFont::Assign(TPersistent* source) {
  if (auto* font = dynamic_cast<TFont*>(source)) {
    Assign(*font);
    return;
  }
  TPersistent::Assign(source);
}

void TFont::Changed(bool newHandle) {
  // The old font goes only after the listeners have run: a canvas still has it selected until then.
  rook::ScopedFont old;
  if (newHandle) old = std::move(m_handle);
  if (OnChange) OnChange(this);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == m_style) return;
  m_style = style;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (m_style == bsClear) return nullptr;
  if (!m_handle) m_handle.Reset(::CreateSolidBrush(ColorToRGB(m_color)));
  return m_handle.Get();
}

void TBrush::Assign(TPersistent* source) {
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    if (brush == this) return;
    // Only the settings are copied; each brush makes and owns its own GDI object.
    m_color = brush->m_color;
    m_style = brush->m_style;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

void TBrush::Changed() {
  rook::ScopedBrush old(std::move(m_handle));  // deleted after the listeners have deselected it
  if (OnChange) OnChange(this);
}

HFONT GetSharedFont(const TFont& font) {
  FontCache& cache = Cache();
  // Held over lookup and creation, so two threads cannot both create the same font.
  std::lock_guard<std::mutex> guard(cache.lock);
  // The colour is left out: a red and a black Tahoma of height -11 share one handle.
  auto key = std::make_pair(font.Name(), font.Height());
  auto it = cache.fonts.find(key);
  if (it != cache.fonts.end()) return it->second.Get();
  HFONT created = CreateFontFor(font.Name(), font.Height());
  // A failure is not cached, so a later call tries again.
  if (created == nullptr) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  HFONT result = created;
  cache.fonts.emplace(std::move(key), rook::ScopedFont(created));
  return result;
}

}  // namespace vcl
