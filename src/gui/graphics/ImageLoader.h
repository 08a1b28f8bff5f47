#pragma once
// Image files into 32-bit bitmaps through the system's imaging codecs (loaded at run time from the system
// folder). The bitmaps come out premultiplied, ready for the AlphaBlend route.

#include <functional>
#include <string>
#include <vector>

#include "vcl/Bitmap.h"

namespace gs {

// Starts the image decoder once for the process (later calls only report); the main window calls it
// before the first image is loaded. The loaders start it themselves if nobody did. False when the decoder
// cannot be loaded or started; every load then fails with its message.
[[nodiscard]] bool StartImageDecoder();

// Loads the file into target. On failure shows "Can not load image " followed by the file name (caption
// "LoadImage") and leaves target as it was.
void LoadImageFile(const std::wstring& fileName, vcl::TBitmap* target);

// Loads the file into target (32-bit). When the result is empty shows "Can not load " followed by the
// file name (caption "LoadPng", the text cut to 255 characters) and leaves target empty.
void LoadPng(const std::wstring& fileName, vcl::TBitmap* target);

// Decodes the PNG files ahead, on a thread of its own, while the caller goes on with something else (the
// window's start-up waits for its installers meanwhile). A later LoadPng of one of these files takes its
// decoded image instead of decoding again; a file that could not be decoded ahead is left to LoadPng, which
// decodes and reports it as always. LoadPng waits for the thread to end before it looks.
void PreloadPngs(std::vector<std::wstring> fileNames);

// Frees what was decoded ahead and not taken by LoadPng (after it, LoadPng decodes every file itself).
void DropPreloadedPngs();

// Once the images are loaded: frees what was decoded ahead and not taken, then shuts the image decoder down
// and unloads it, its thread and its memory with it. A later load starts it again.
void ReleaseImageDecoder();

// Where the loaders' messages go: by default a message box with no owner and an OK button, which waits
// for the user. Tests install a handler to see the text without a box; an empty handler restores the box.
// Returns the previous handler.
using ImageMessageHandler = std::function<void(const std::wstring& text, const std::wstring& caption)>;
ImageMessageHandler SetImageMessageHandler(ImageMessageHandler handler);
// Tells a message as the loaders do: to the handler, or in the box.
void ShowImageMessage(const std::wstring& text, const std::wstring& caption);

}  // namespace gs
