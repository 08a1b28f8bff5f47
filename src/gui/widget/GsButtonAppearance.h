#pragma once
// The state images of a skinned button: one 32-bit image for each state index (0 Raised, 1 Sunken,
// 2 Hovered, 3 Disabled, 4 Focused, 5 Active), with the fallback a button uses for a state without one.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "vcl/Bitmap.h"
#include "vcl/Classes.h"

namespace gs {

// State indices shared by the state images and the caption effects.
enum GsButtonState { bsRaised = 0, bsSunken = 1, bsHovered = 2, bsDisabled = 3, bsFocused = 4, bsActive = 5 };
constexpr int kButtonStateCount = 6;

// The base of appearance sets.
class GsCtrlAppearance : public vcl::TPersistent {};

// Called with the appearance and the index of the image that changed.
using GsAppearanceChangeEvent = std::function<void(vcl::TObject* sender, int index)>;

class GsButtonAppearance : public GsCtrlAppearance {
public:
  explicit GsButtonAppearance(GsAppearanceChangeEvent onChange);
  ~GsButtonAppearance() override;

  // The image of a state (index below 6); it stays the same object for the appearance's life.
  vcl::TBitmap* Image(int state) const { return m_images[static_cast<size_t>(state)].get(); }
  // Copies bitmap into the state's image, then reports the change once more (a write reports twice).
  void SetImage(int state, vcl::TBitmap* bitmap);

  vcl::TBitmap* Raised() const { return Image(bsRaised); }
  vcl::TBitmap* Sunken() const { return Image(bsSunken); }
  vcl::TBitmap* Hovered() const { return Image(bsHovered); }
  vcl::TBitmap* Disabled() const { return Image(bsDisabled); }
  vcl::TBitmap* Focused() const { return Image(bsFocused); }
  vcl::TBitmap* Active() const { return Image(bsActive); }
  void SetRaised(vcl::TBitmap* bitmap) { SetImage(bsRaised, bitmap); }
  void SetSunken(vcl::TBitmap* bitmap) { SetImage(bsSunken, bitmap); }
  void SetHovered(vcl::TBitmap* bitmap) { SetImage(bsHovered, bitmap); }
  void SetDisabled(vcl::TBitmap* bitmap) { SetImage(bsDisabled, bitmap); }
  void SetFocused(vcl::TBitmap* bitmap) { SetImage(bsFocused, bitmap); }
  void SetActive(vcl::TBitmap* bitmap) { SetImage(bsActive, bitmap); }

  // The image to show for a state: an empty Sunken, Focused or Active falls back to Hovered, an empty
  // Hovered or Disabled to Raised; a state of 6 or more counts as Raised.
  vcl::TBitmap* ImageFor(int state) const;

  // Loads each named file (folder + name: the folder ends in a separator) into the image of its state;
  // empty or null names are skipped, and a file that cannot be loaded leaves its image as it was.
  void Load(const std::wstring& folder, const std::wstring& raised, const std::wstring& sunken,
            const std::wstring& hovered, const std::wstring& disabled);
  void Load(const wchar_t* folder, const wchar_t* raised, const wchar_t* sunken, const wchar_t* hovered,
            const wchar_t* disabled);

  GsAppearanceChangeEvent OnChange;

protected:
  // The destination must be a GsButtonAppearance: each of its six images copies this one's.
  void AssignTo(vcl::TPersistent* dest) override;

private:
  void ImageChanged(int index);

  std::array<std::unique_ptr<vcl::TBitmap>, kButtonStateCount> m_images;
};

}  // namespace gs
