// Repaint benchmark of the skinned controls: a form of the main window's size over the skin's background
// image, with the window's seven skinned buttons, ten glow labels and the progress bar, repainted whole
// again and again. Prints "paint.window_ms X": the median time from invalidating everything until every
// paint message has been handled. With a file name as argument it also saves a screenshot of the form
// (a 24-bit BMP) after the runs.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gui/graphics/ImageLoader.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "window/SkinFactory.h"

namespace {

// Sixty timed passes follow five untimed ones, so the main loop runs 65 times in all.
constexpr int kRuns = 60;
constexpr int kWarmUp = 5;

// One of the window's buttons, made as the main window makes it, with the four state images from folder
// (below the image folder).
gs::GsButton* SkinButton(vcl::TForm* form, vcl::TBitmap* background, int left, int top, const std::wstring& folder,
                         const wchar_t* const names[4], const std::wstring& caption) {
  // The folder is joined to each name without a separator, so it has to end in a backslash: "x\"
  // and "x_n.png" give "x\x_n.png".
  std::vector<std::wstring> images;
  for (int state = 0; state < 4; ++state) images.push_back(folder + names[state]);
  gs::GsButton* button = nullptr;
  CreateSkinButton(form, background, button, left, top, images,
                   caption.empty() ? std::nullopt : std::optional<std::wstring>(caption), std::nullopt);
  return button;
}

gs::GsLabel* SkinLabel(vcl::TForm* form, const std::wstring& text, int left, int top,
                       vcl::TColor color = kSkinTextColor) {
  gs::GsLabel* label = CreateSkinLabel(form, text);
  label->Font().SetColor(color);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

// Handles messages until no paint is pending for the thread.
void PaintEverything() {
  // Painting one control can invalidate another, so an empty queue is not taken as the end. The
  // high word of GetQueueStatus tells what is still queued now, and the loop goes round again
  // while that includes a paint. The closing GdiFlush makes batched drawing calls count towards
  // the measured time.
  MSG msg;
  for (;;) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if ((HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0) break;
  }
  ::GdiFlush();
}

bool SaveScreenshot(HWND wnd, const std::wstring& path) {
  RECT r{};
  ::GetClientRect(wnd, &r);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  const int width = r.right, height = r.bottom;
  vcl::TBitmap shot;
  shot.SetPixelFormat(vcl::pf24bit);
  shot.SetSize(width, height);
  HDC dc = ::GetDC(wnd);
  ::BitBlt(shot.Canvas()->Handle(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ::ReleaseDC(wnd, dc);
  // BMP rows are padded to a multiple of four bytes: a width of 557 needs 1671 bytes, and (1671 +
  // 3) & ~3 gives 1672.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  // A negative height marks the rows as stored top-down, matching the loop below, which writes row
  // 0 first. With a positive height the picture would appear upside down.
  info.biHeight = -height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly, since a 24-bit image needs no colour table.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  fwrite(&file, sizeof(file), 1, out);
  fwrite(&info, sizeof(info), 1, out);
  for (int y = 0; y < height; ++y) fwrite(shot.ScanLine(y), 1, static_cast<size_t>(stride), out);
  fclose(out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vcl::TApplication app;
  app.Initialize();
  if (!gs::StartImageDecoder()) {
    std::fprintf(stderr, "the image decoder did not start\n");
    return 1;
  }
  gs::SetImageMessageHandler(
      [](const std::wstring& text, const std::wstring&) { std::fwprintf(stderr, L"%ls\n", text.c_str()); });
  const std::wstring skin = gs::GetImageResourcePath();

  auto* form = new vcl::TForm(&app, L"TPaintBenchForm");
  auto* back = new vcl::TImage(form);
  back->SetParent(form);
  // With auto-size on, the image takes the size of the loaded background, which the form's bounds
  // are later read from.
  back->SetAutoSize(true);
  {
    vcl::TBitmap loaded;
    gs::LoadPng(skin + L"setup_back.png", &loaded);
    back->Picture()->SetBitmap(&loaded);
    // The progress bar's picture is drawn into the background itself, before any control is given
    // that bitmap.
    vcl::TBitmap bar;
    gs::LoadPng(skin + L"progress_bar\\PG_bar02.png", &bar);
    back->Canvas()->Draw(338, 419, &bar);
  }
  // This is the picture's own bitmap, not a copy. The buttons and the progress bar are all handed
  // this pointer, so the image has to stay in place while they exist.
  vcl::TBitmap* background = back->Picture()->Bitmap();
  form->SetBounds(0, 0, back->Width(), back->Height());

  auto* bar = new gs::MyProgressBar(form);
  bar->SetParent(form);
  bar->SetBounds(20, 509, 352, bar->Height());
  bar->SetInputBkgnd(background);
  bar->SetMax(100);
  bar->SetMin(0);
  bar->SetPosition(45);

  // Each array follows the same order of states. The close and minimize buttons repeat their first
  // image as the fourth, while the action buttons have a separate file for it.
  const wchar_t* const close[4] = {L"x_n.png", L"x_d.png", L"x_o.png", L"x_n.png"};
  const wchar_t* const minimize[4] = {L"small_n.png", L"small_d.png", L"small_o.png", L"small_n.png"};
  const wchar_t* const action[4] = {L"n.png", L"d.png", L"o.png", L"un.png"};
  SkinButton(form, background, 709, 4, L"x\\", close, L"");
  SkinButton(form, background, 677, 4, L"x\\", minimize, L"");
  SkinButton(form, background, 42, 402, L"button\\", action, L"Clear All");
  SkinButton(form, background, 174, 402, L"button\\", action, L"Select All");
  SkinButton(form, background, 473, 506, L"button\\", action, L"Install");
  SkinButton(form, background, 605, 506, L"button\\", action, L"Leave");
  SkinButton(form, background, 659, 414, L"browse_button\\", action, L"");

  SkinLabel(form, L"Select the application:", 27, 41);
  gs::GsLabel* description = SkinLabel(
      form, L"Check the applications to install and press Install. Applications already installed are updated.", 27,
      61);
  description->SetWordWrap(true);
  description->SetWidth(700);
  description->SetHeight(80);
  SkinLabel(form, L"Destination folder:", 339, 403);
  gs::GsLabel* requirement = SkinLabel(form, L"Requirement space:", 339, 449);
  SkinLabel(form, L"Available space:", 339, 470);
  SkinLabel(form, L"C:\\Program Files\\VINTRAL\\Orvo Suite III\\", 346, 421, kSkinValueColor);
  // Both size values start 100 pixels after the right edge of the "Requirement space:" label, so
  // they line up with each other however wide that text turns out.
  SkinLabel(form, L"1234MB", requirement->Left() + requirement->Width() + 100, 449, kSkinValueColor);
  SkinLabel(form, L"123456MB", requirement->Left() + requirement->Width() + 100, 470, kSkinValueColor);
  SkinLabel(form, L"Ver. 3.0.1.2", 100, 20);
  SkinLabel(form, L"45%", 382, 513, kSkinValueColor);

  form->Show();
  // The first display is painted here, outside the timing, so that messages left over from Show do
  // not count in the first run.
  PaintEverything();

  std::vector<double> times;
  for (int run = 0; run < kWarmUp + kRuns; ++run) {
    // RedrawWindow is called without RDW_UPDATENOW, so it only marks the form and its children as
    // invalid. The painting happens inside PaintEverything, which therefore has to come before the
    // end time is taken.
    const auto start = std::chrono::steady_clock::now();
    ::RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    PaintEverything();
    const auto end = std::chrono::steady_clock::now();
    // Runs 0 to 4 are dropped and runs 5 to 64 are kept, which leaves 60 times.
    if (run >= kWarmUp) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 60 sorted times, index 30 is the upper of the two middle values; they are not averaged.
  std::printf("paint.window_ms %.2f\n", times[times.size() / 2]);
  std::fflush(stdout);
  if (argc > 1) {
    wchar_t path[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH);
    // The form is still shown at this point, as the picture is copied from its window. The figure
    // is already printed and flushed, so exit code 2 means only the screenshot failed.
    if (!SaveScreenshot(form->Handle(), path)) return 2;
  }
  return 0;
}
