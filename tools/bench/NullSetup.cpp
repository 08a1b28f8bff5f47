// The benchmark's null setup program: what every setup program of this package pays before its window
// shows, and nothing else. From the package folder it lives in, it starts the same installers with the
// same command lines and the same pauses in the same order as the setup program's start-up (each started
// hidden, 200 ms after each start, then awaited; 100 ms before the last), probes the helper service the
// same way (up to three more rounds, each after 1000 ms and a run of the service program), and then shows
// an empty window of the given size, centred, until it is closed. Imports kernel32 and user32 alone, not even a C
// runtime: the probe's COM library and the registry's are loaded by their full paths when they are needed.
//
//   NullSetup.exe <width> <height> [floor]
//
// With "floor" the window also holds what the setup program's main window cannot go without, however lean
// the rest of it is: the common controls' list view (report view, check boxes, three columns, five rows) and
// a 32-bit background of the window's size, painted on every repaint. Its memory is the floor of the shown
// window's (scripts/benchmark.sh: memory.floor_peak_mb, memory.floor_private_mb).
#include <windows.h>
// windows.h first
#include <commctrl.h>
#include <objbase.h>

namespace {

constexpr wchar_t kWindowTitle[] = L"Null Setup";
constexpr wchar_t kHelperServiceClass[] = L"{BC50CF2A-E12C-4F18-90CE-714CC8600CEE}";
constexpr DWORD kPathSize = 2 * MAX_PATH;

wchar_t g_package[kPathSize];  // this program's folder, ending in a backslash

// The folder this program lives in, ending in a backslash.
void ProgramFolder(wchar_t* folder) {
  DWORD cut = ::GetModuleFileNameW(nullptr, folder, kPathSize);
  while (cut > 0 && folder[cut - 1] != L'\\') --cut;
  folder[cut] = L'\0';
}

HMODULE SystemLibrary(const wchar_t* name) {
  wchar_t path[kPathSize];
  const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  ::lstrcatW(path, L"\\");
  ::lstrcatW(path, name);
  return ::LoadLibraryW(path);
}

template <class Fn>
Fn Export(HMODULE module, const char* name) {
  return module != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// As the setup program runs its installers: quoted path, a space, the parameters; started hidden in its
// own folder, 200 ms, then awaited.
void RunHidden(const wchar_t* path, const wchar_t* params) {
  wchar_t command[2 * kPathSize];
  ::wsprintfW(command, L"\"%s\" %s", path, params);
  wchar_t folder[kPathSize];
  ::lstrcpynW(folder, path, kPathSize);
  wchar_t* slash = nullptr;
  for (wchar_t* c = folder; *c != L'\0'; ++c) {
    if (*c == L'\\') slash = c;
  }
  if (slash != nullptr) slash[1] = L'\0';
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, slash != nullptr ? folder : nullptr,
                        &startup, &info)) {
    return;
  }
  ::Sleep(200);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
}

void RunFromPackage(const wchar_t* program, const wchar_t* params) {
  wchar_t path[kPathSize];
  ::lstrcpynW(path, g_package, kPathSize);
  ::lstrcatW(path, program);
  RunHidden(path, params);
}

DWORD WINAPI InstallerThread(void*) {
  RunFromPackage(L"SetupHelper.exe", g_package);
  RunFromPackage(L"DrvResource\\VNIO2\\InstDrv.exe", L" -i");
  RunFromPackage(L"DrvResource\\VNIO3\\InstDrv.exe", L" -i");
  ::Sleep(100);
  RunFromPackage(L"DrvResource\\KPRT\\kpIns.exe", L"");
  return 0;
}

// The COM functions the probe needs.
struct Com {
  using InitializeFn = HRESULT(WINAPI*)(void*, DWORD);
  using ClsidFromStringFn = HRESULT(WINAPI*)(LPCOLESTR, CLSID*);
  using CreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
  InitializeFn initialize;
  ClsidFromStringFn clsidFromString;
  CreateInstanceFn createInstance;
};

bool HelperServiceAvailable(const Com& com) {
  const IID unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  CLSID clsid{};
  if (FAILED(com.clsidFromString(kHelperServiceClass, &clsid))) return false;
  IUnknown* object = nullptr;
  const HRESULT hr =
      com.createInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, unknown, reinterpret_cast<void**>(&object));
  if (FAILED(hr) || object == nullptr) return false;
  object->Release();
  return true;
}

// The service program's path as its installer registered it; empty when there is none.
void ServiceProgramPath(wchar_t* path) {
  using RegGetValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
  const auto get = Export<RegGetValueFn>(SystemLibrary(L"advapi32.dll"), "RegGetValueW");
  DWORD bytes = kPathSize * sizeof(wchar_t);
  if (get == nullptr ||
      get(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VINTRAL\\KPRT", L"EXEPATH", RRF_RT_REG_SZ, nullptr, path, &bytes) != 0) {
    path[0] = L'\0';
  }
}

// The next decimal number in text, or fallback when there is none.
int NextNumber(const wchar_t*& text, int fallback) {
  while (*text == L' ') ++text;
  if (*text < L'0' || *text > L'9') return fallback;
  int value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) value = value * 10 + (*text - L'0');
  return value;
}

// The floor's background: a DIB section of the window's size, and the GDI functions that paint it.
struct Background {
  using CreateDcFn = HDC(WINAPI*)(HDC);
  using SelectFn = HGDIOBJ(WINAPI*)(HDC, HGDIOBJ);
  using BlitFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD);
  using SectionFn = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
  CreateDcFn createDc = nullptr;
  SelectFn select = nullptr;
  BlitFn blit = nullptr;
  HDC dc = nullptr;
  int width = 0;
  int height = 0;
};
Background g_background;

// A gradient in a DIB section of the given size, selected into a memory context for the paints.
void MakeBackground(int width, int height) {
  const HMODULE gdi = SystemLibrary(L"gdi32.dll");
  Background& b = g_background;
  b.createDc = Export<Background::CreateDcFn>(gdi, "CreateCompatibleDC");
  b.select = Export<Background::SelectFn>(gdi, "SelectObject");
  b.blit = Export<Background::BlitFn>(gdi, "BitBlt");
  const auto section = Export<Background::SectionFn>(gdi, "CreateDIBSection");
  if (b.createDc == nullptr || b.select == nullptr || b.blit == nullptr || section == nullptr) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = section(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return;
  auto* pixel = static_cast<DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) *pixel++ = 0xFF000000u | static_cast<DWORD>((x + y) & 0xFF) << 8;
  }
  b.dc = b.createDc(nullptr);
  b.select(b.dc, bitmap);
  b.width = width;
  b.height = height;
}

// The common controls' list view as the main window has it, filled with a few rows.
void MakeList(HWND parent, int width, int height) {
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = Export<InitFn>(SystemLibrary(L"comctl32.dll"), "InitCommonControlsEx");
  if (init == nullptr) return;
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  init(&classes);
  HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, width / 10,
                                height / 3, width * 8 / 10, height / 3, parent, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  wchar_t text[] = L"Application";
  for (int column = 0; column < 3; ++column) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.cx = width / 4;
    c.pszText = text;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  }
  for (int row = 0; row < 5; ++row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = text;
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  if (message == WM_PAINT && g_background.dc != nullptr) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(window, &paint);
    g_background.blit(dc, 0, 0, g_background.width, g_background.height, g_background.dc, 0, 0, SRCCOPY);
    ::EndPaint(window, &paint);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// True when the next word of text is word.
bool NextWordIs(const wchar_t*& text, const wchar_t* word) {
  while (*text == L' ') ++text;
  const wchar_t* at = text;
  for (; *word != L'\0'; ++word, ++at) {
    if (*at != *word) return false;
  }
  return *at == L'\0' || *at == L' ';
}

int NullSetup() {
  // Two numbers after the program's name; the main window's stored size when they are missing.
  const wchar_t* rest = ::GetCommandLineW();
  if (*rest == L'"') {
    for (++rest; *rest != L'\0' && *rest != L'"'; ++rest) {
    }
    if (*rest == L'"') ++rest;
  } else {
    while (*rest != L'\0' && *rest != L' ') ++rest;
  }
  const int width = NextNumber(rest, 556);
  const int height = NextNumber(rest, 538);
  const bool floor = NextWordIs(rest, L"floor");

  // COM on the main thread for the life of the process, as the setup program's application object does.
  const HMODULE ole = SystemLibrary(L"ole32.dll");
  const Com com{Export<Com::InitializeFn>(ole, "CoInitializeEx"),
                Export<Com::ClsidFromStringFn>(ole, "CLSIDFromString"),
                Export<Com::CreateInstanceFn>(ole, "CoCreateInstance")};
  if (com.initialize != nullptr) (void)com.initialize(nullptr, COINIT_APARTMENTTHREADED);

  ProgramFolder(g_package);
  HANDLE installers = ::CreateThread(nullptr, 0, &InstallerThread, nullptr, 0, nullptr);
  if (installers != nullptr) {
    ::WaitForSingleObject(installers, INFINITE);
    ::CloseHandle(installers);
  }
  if (com.clsidFromString != nullptr && com.createInstance != nullptr) {
    bool available = HelperServiceAvailable(com);
    for (int retry = 0; !available && retry < 3; ++retry) {
      ::Sleep(1000);
      wchar_t path[kPathSize];
      ServiceProgramPath(path);
      RunHidden(path, L"");
      available = HelperServiceAvailable(com);
    }
  }

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"NullSetupWindow";
  ::RegisterClassW(&windowClass);
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, kWindowTitle, WS_POPUP, left, top, width, height,
                                  nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  if (floor) {
    MakeBackground(width, height);
    MakeList(window, width, height);
  }
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

// The entry point itself: no C runtime starts before it.
extern "C" void NullSetupEntry() { ::ExitProcess(static_cast<UINT>(NullSetup())); }
