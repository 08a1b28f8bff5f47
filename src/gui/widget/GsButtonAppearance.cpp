/*
 * Owns one bitmap per button state and forwards each bitmap's change notice, with its index, to a
 * single callback. Loading and assigning write into the existing bitmaps instead of replacing
 * them, and ImageFor picks a substitute when a state's own image is empty.
 */
#include "gui/widget/GsButtonAppearance.h"

#include "gui/graphics/ImageLoader.h"

namespace gs {

GsButtonAppearance::GsButtonAppearance(GsAppearanceChangeEvent onChange) : OnChange(std::move(onChange)) {
  for (int i = 0; i < kButtonStateCount; ++i) {
    m_images[static_cast<size_t>(i)] = std::make_unique<vcl::TBitmap>();
    m_images[static_cast<size_t>(i)]->OnChange = [this, i](vcl::TObject*) { ImageChanged(i); };
  }
}

GsButtonAppearance::~GsButtonAppearance() {
  // The handlers capture this, so they are removed before the members they use are destroyed.
  for (auto& image : m_images) image->OnChange = nullptr;
}

void GsButtonAppearance::ImageChanged(int index) {
  if (OnChange) OnChange(this, index);
}

void GsButtonAppearance::SetImage(int state, vcl::TBitmap* bitmap) {
  Image(state)->Assign(bitmap);
  ImageChanged(state);
}

vcl::TBitmap* GsButtonAppearance::ImageFor(int state) const {
  if (state < 0 || state >= kButtonStateCount) state = bsRaised;
  vcl::TBitmap* image = Image(state);
  if (!image->Empty()) return image;
  // Focused with both its own and the Hovered image empty reaches Raised in two steps. Raised is
  // returned even when empty, which ends the recursion, so the result is never null.
  switch (state) {
    case bsSunken:
    case bsFocused:
    case bsActive:
      return ImageFor(bsHovered);
    case bsHovered:
    case bsDisabled:
      return ImageFor(bsRaised);
    default:
      return image;
  }
}

void GsButtonAppearance::Load(const std::wstring& folder, const std::wstring& raised, const std::wstring& sunken,
                              const std::wstring& hovered, const std::wstring& disabled) {
  Load(folder.c_str(), raised.c_str(), sunken.c_str(), hovered.c_str(), disabled.c_str());
}

void GsButtonAppearance::Load(const wchar_t* folder, const wchar_t* raised, const wchar_t* sunken,
                              const wchar_t* hovered, const wchar_t* disabled) {
  const wchar_t* names[] = {raised, sunken, hovered, disabled};
  const std::wstring base = folder != nullptr ? folder : L"";
  // The state indexes names, so that array must keep the enum's order from Raised (0) to Disabled
  // (3). Focused and Active take no file and keep their images.
  for (int state = bsRaised; state <= bsDisabled; ++state) {
    const wchar_t* name = names[state];
    if (name != nullptr && *name != L'\0') LoadImageFile(base + name, Image(state));
  }
}

void GsButtonAppearance::AssignTo(vcl::TPersistent* dest) {
  auto* appearance = dynamic_cast<GsButtonAppearance*>(dest);
  if (appearance == nullptr) AssignError();
  for (int i = 0; i < kButtonStateCount; ++i) appearance->Image(i)->Assign(Image(i));
}

}  // namespace gs
