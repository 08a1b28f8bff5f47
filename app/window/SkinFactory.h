#pragma once
// The skin's building blocks, shared by the main window and the popup: where the images lie, and the
// skinned button, label and progress bar made up as both windows use them.

#include <optional>
#include <string>
#include <vector>

#include "gui/widget/GsButton.h"
#include "gui/widget/GsLabel.h"
#include "gui/widget/ImageResourcePath.h"
#include "gui/widget/MyProgressBar.h"
#include "vcl/Bitmap.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "window/FormDrag.h"

// The folder ImageResource next to the program file, with a trailing backslash.
using gs::GetImageResourcePath;

// Starts decoding every PNG file of the skin as it shows at dpi (the 100 % folder and its sub-folders at
// 96 dpi, otherwise the files of the set LoadSkinPng takes them from) on a thread of its own, so that
// building the windows later takes them ready-made; a file that fails is decoded and reported when a
// window loads it, as always.
void PreloadSkinImages(int dpi);

// Frees the button images decoded for the buttons made so far; each button keeps its own copies. A button
// made afterwards decodes its images again.
void DropButtonImages();

// Colours of the texts drawn over the skin.
constexpr vcl::TColor kSkinTextColor = 0xDEDEDE;      // labels, button captions, status
constexpr vcl::TColor kSkinValueColor = 0xDCFF3B;     // values, percentage, popup title
constexpr vcl::TColor kSkinDisabledColor = 0x303030;  // caption of a disabled button
constexpr vcl::TColor kSkinPressedColor = 0x8F8F90;   // caption of a pressed button
// The list's rows, its header and the lines of both, between the skin's body and its recessed fields.
constexpr vcl::TColor kSkinListColor = 0x161412;        // #121416
constexpr vcl::TColor kSkinListHeaderColor = 0x2B2723;  // #23272B
constexpr vcl::TColor kSkinLineColor = 0x423A34;        // #343A42

// What a window shows in place of its background image when that cannot be loaded: width x height of
// the skin's body colour, opaque, so that the light texts stay readable.
void MakePlainBackground(vcl::TBitmap& bitmap, int width, int height);

// The window's background: the image file (ImageResource-relative) at the form's DPI, or a plain face of
// the design's fallbackWidth x fallbackHeight when it cannot be loaded, as an image covering form from
// (0, 0). The form takes its size and is centred on the screen; dragging the image drags the form.
vcl::TImage* CreateSkinBackground(vcl::TForm* form, FormDrag& drag, const std::wstring& file, int fallbackWidth,
                                  int fallbackHeight);
// The background of CreateSkinBackground loaded into image as it shows at dpi (also anew, after the
// window's DPI changed); the form's size and place are the caller's.
void LoadSkinBackground(vcl::TImage* image, const std::wstring& file, int fallbackWidth, int fallbackHeight, int dpi);

// A button on form at (left, top) of the 96-dpi design, the size of its normal image, drawn over
// background; the caller scales the form's controls to its DPI once all are made. images holds the
// normal, pressed, hovered and disabled image files (ImageResource-relative), exactly four (a programming
// error otherwise); an empty name leaves that state without an image. A missing file is reported by
// LoadPng, once for all buttons that use it, and leaves its state empty. Without a caption the button's
// caption stays empty; without a hint it shows none.
void CreateSkinButton(vcl::TForm* form, vcl::TBitmap* background, gs::GsButton*& button, int left, int top,
                      const std::vector<std::wstring>& images, const std::optional<std::wstring>& caption,
                      const std::optional<std::wstring>& hint);

// The skin's buttons' four image files (see CreateSkinButton): the title bar's close and minimise, the
// action buttons (both windows), the browse button.
const std::vector<std::wstring>& CloseButtonImages();
const std::vector<std::wstring>& MinimizeButtonImages();
const std::vector<std::wstring>& ActionButtonImages();
const std::vector<std::wstring>& BrowseButtonImages();

// The button's four state images as they show at dpi (see CreateSkinButton); its size follows.
void LoadSkinButtonImages(gs::GsButton* button, const std::vector<std::wstring>& images, int dpi);

// A one-line label of text on form without glow, sized to its text; the caller places it.
gs::GsLabel* CreateSkinLabel(vcl::TForm* form, const std::wstring& text);

// The skinned progress bar on parent at (left, top), width pixels wide and as high as its image, its
// images at the DPI of parent's form.
gs::MyProgressBar* CreateSkinProgressBar(vcl::TWinControl* parent, int left, int top, int width);
