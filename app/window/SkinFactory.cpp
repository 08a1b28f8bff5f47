#include "window/SkinFactory.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "gui/graphics/ImageLoader.h"
#include "system/Assert.h"
#include "system/UniqueHandle.h"

namespace {

// Every button image file is decoded once per DPI, and a missing one reported once, however many buttons
// of the two windows show it; the buttons' appearances share its pixels (a bitmap's Assign), so they stay
// held once after this map is let go.
std::map<std::pair<std::wstring, int>, std::unique_ptr<vcl::TBitmap>>& ButtonImages() {
  static std::map<std::pair<std::wstring, int>, std::unique_ptr<vcl::TBitmap>> loaded;
  return loaded;
}

void LoadButtonImage(const std::wstring& path, int dpi, vcl::TBitmap* target) {
  // The lookup inserts a null entry on first use, and the reference lets the code below fill it in
  // place. A bitmap left empty by a failed load stays in the map, so the file is not tried again
  // until DropButtonImages.
  std::unique_ptr<vcl::TBitmap>& image = ButtonImages()[{path, dpi}];
  if (!image) {
    image = std::make_unique<vcl::TBitmap>();
    image->SetPixelFormat(vcl::pf32bit);
    gs::LoadSkinPng(path, dpi, image.get());
  }
  // When the load gave nothing, the target keeps the image it had.
  if (!image->Empty()) target->Assign(image.get());
}

// A button's four images, by their place under the image folder.
std::vector<std::wstring> ImageFiles(const std::wstring& folder, const wchar_t* normal, const wchar_t* pressed,
                                     const wchar_t* hovered, const wchar_t* disabled) {
  return {folder + normal, folder + pressed, folder + hovered, folder + disabled};
}

// A folder of the images at another scale ("150"), not images of the window at this one.
bool IsSkinSetFolder(const std::wstring& name) {
  for (int percent : gs::kSkinSetPercents) {
    // Compares the whole name, so "150" matches a set of 150 percent but "150a" does not.
    if (name == std::to_wstring(percent)) return true;
  }
  return false;
}

// The PNG files in folder (ending in a backslash), appended to files; with its sub-folders one level down,
// except the other scales' sets.
void FindPngFiles(const std::wstring& folder, bool withSubFolders, std::vector<std::wstring>& files) {
  WIN32_FIND_DATAW found{};
  rook::ScopedFindHandle search(
      ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  // A folder that is missing or cannot be read adds nothing to the list.
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // The names "." and ".." must be skipped, or the search would list this folder again and its
      // parent. The nested call passes false, which ends the descent after one level.
      if (withSubFolders && name != L"." && name != L".." && !IsSkinSetFolder(name))
        FindPngFiles(folder + name + L"\\", false, files);
    } else if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".png") == 0) {
      files.push_back(folder + name);
    }
  } while (::FindNextFileW(search.Get(), &found));
}

}  // namespace

// The buttons keep their own copies, so they are unaffected; the next request for an image decodes
// it again.
void DropButtonImages() { ButtonImages().clear(); }

const std::vector<std::wstring>& CloseButtonImages() {
  // The disabled state reuses the normal image, since this set names no file of its own for it.
  static const auto images = ImageFiles(L"x\\", L"x_n.png", L"x_d.png", L"x_o.png", L"x_n.png");
  return images;
}
const std::vector<std::wstring>& MinimizeButtonImages() {
  static const auto images = ImageFiles(L"x\\", L"small_n.png", L"small_d.png", L"small_o.png", L"small_n.png");
  return images;
}
const std::vector<std::wstring>& ActionButtonImages() {
  static const auto images = ImageFiles(L"button\\", L"n.png", L"d.png", L"o.png", L"un.png");
  return images;
}
const std::vector<std::wstring>& BrowseButtonImages() {
  static const auto images = ImageFiles(L"browse_button\\", L"n.png", L"d.png", L"o.png", L"un.png");
  return images;
}

void PreloadSkinImages(int dpi) {
  const std::wstring folder = GetImageResourcePath();
  std::vector<std::wstring> files;
  FindPngFiles(folder, true, files);
  if (gs::SkinPercent(dpi) != 100) {
    // The sets' folders are numbers, not images of their own: the 100 % paths say which images there are.
    for (std::wstring& file : files) file = gs::SkinSourceFor(file.substr(folder.size()), dpi).file;
  }
  gs::PreloadPngs(std::move(files));
}

void MakePlainBackground(vcl::TBitmap& bitmap, int width, int height) {
  // The 32-bit format is what makes the step of four bytes per pixel below correct.
  bitmap.SetPixelFormat(vcl::pf32bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = 0x21;  // #1A1D21, blue first
      p[1] = 0x1D;
      p[2] = 0x1A;
      p[3] = 255;
    }
  }
}

void LoadSkinBackground(vcl::TImage* image, const std::wstring& file, int fallbackWidth, int fallbackHeight, int dpi) {
  vcl::TBitmap loaded;
  loaded.SetPixelFormat(vcl::pf32bit);
  gs::LoadSkinPng(file, dpi, &loaded);
  if (loaded.Empty()) {
    // The fallback size is given in design units and scaled here: 347 by 240 at 144 dpi becomes
    // 521 by 360, as MulDiv rounds 520.5 up.
    MakePlainBackground(loaded, ::MulDiv(fallbackWidth, dpi, vcl::kDesignDpi),
                        ::MulDiv(fallbackHeight, dpi, vcl::kDesignDpi));
  }
  image->Picture()->SetBitmap(&loaded);
}

vcl::TImage* CreateSkinBackground(vcl::TForm* form, FormDrag& drag, const std::wstring& file, int fallbackWidth,
                                  int fallbackHeight) {
  auto* image = new vcl::TImage(form);
  image->SetParent(form);
  image->SetAutoSize(true);
  LoadSkinBackground(image, file, fallbackWidth, fallbackHeight, form->PixelsPerInch());
  drag.Attach(*image, *form);
  image->SetLeft(0);
  image->SetTop(0);
  form->SetClientSize(image->Width(), image->Height());
  // Centring uses the outer width and height, so it has to follow the client size set from the
  // image.
  form->SetBounds((vcl::ScreenWidth() - form->Width()) / 2, (vcl::ScreenHeight() - form->Height()) / 2, form->Width(),
                  form->Height());
  return image;
}

// Left and top are taken as given and not scaled here, whereas the button's size comes from its
// images, already at the form's DPI. An absent caption or hint leaves the property alone; an empty
// one is still set.
void CreateSkinButton(vcl::TForm* form, vcl::TBitmap* background, gs::GsButton*& button, int left, int top,
                      const std::vector<std::wstring>& images, const std::optional<std::wstring>& caption,
                      const std::optional<std::wstring>& hint) {
  ORVO_ASSERT(images.size() == 4);
  button = new gs::GsButton(form);
  button->SetParent(form);
  button->SetLeft(left);
  button->SetTop(top);
  LoadSkinButtonImages(button, images, form->PixelsPerInch());
  button->Font().SetName(L"Arial");
  button->Font().SetHeight(15);
  button->Font().SetColor(kSkinTextColor);
  button->SetInputBkgnd(background);
  // The state effects are made here from the normal one, which has the font set above.
  button->TextEffect()->Hovered()->Font().SetColor(vcl::clWhite);
  button->TextEffect()->Disabled()->Font().SetColor(kSkinDisabledColor);
  button->TextEffect()->Sunken()->Font().SetColor(kSkinPressedColor);
  // The caption moves one pixel right and down while the button is pressed.
  button->TextEffect()->Sunken()->SetOffsetX(1);
  button->TextEffect()->Sunken()->SetOffsetY(1);
  if (caption) button->SetCaption(*caption);
  if (hint) {
    button->SetHint(*hint);
    button->SetShowHint(true);
  }
  button->SetVisible(true);
}

void LoadSkinButtonImages(gs::GsButton* button, const std::vector<std::wstring>& images, int dpi) {
  ORVO_ASSERT(images.size() == 4);
  // Normal, pressed, hovered, disabled: the appearance's first four states in that order.
  for (int state = 0; state < 4; ++state) {
    // An empty path leaves that state's image unchanged.
    if (!images[state].empty()) LoadButtonImage(images[state], dpi, button->Appearance()->Image(state));
  }
  vcl::TBitmap* normal = button->Appearance()->Raised();
  // The normal image alone decides the button's size, so a call with a new DPI also resizes the
  // button.
  button->SetWidth(normal->Width());
  button->SetHeight(normal->Height());
  button->Invalidate();
}

// Starts as a single line that sizes itself to its text; a caller that needs a wrapped block, as
// the popup's message does, turns auto-size off and sets the bounds afterwards.
gs::GsLabel* CreateSkinLabel(vcl::TForm* form, const std::wstring& text) {
  auto* label = new gs::GsLabel(form);
  label->SetCaption(text);
  label->Font().SetName(L"Arial");
  label->SetTransparent(true);
  label->SetWordWrap(false);
  label->SetAutoSize(true);
  label->SetVisible(true);
  label->SetAlignment(vcl::taLeftJustify);
  label->Font().SetColor(kSkinTextColor);
  label->Font().SetHeight(15);
  label->SetParent(form);
  label->Radiation()->SetRadius(0);
  label->Radiation()->SetSpread(0);
  label->SetShowHint(true);
  return label;
}

gs::MyProgressBar* CreateSkinProgressBar(vcl::TWinControl* parent, int left, int top, int width) {
  const vcl::TForm* form = vcl::GetParentForm(parent);
  // A parent that is not yet on a form gives no DPI, so the design DPI is used.
  auto* bar = new gs::MyProgressBar(parent, form != nullptr ? form->PixelsPerInch() : vcl::kDesignDpi);
  bar->SetParent(parent);
  bar->SetLeft(left);
  bar->SetTop(top);
  bar->SetWidth(width);
  return bar;
}
