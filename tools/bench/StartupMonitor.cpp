// Start-up monitor for the benchmark (scripts/benchmark.sh): starts the setup program, receives its debug
// traces as a trace viewer does (the system's shared trace buffer, no debugger attached), and once its
// main window is visible prints, one figure a line:
//   skin.build_ms X      from the trace "BuildSkinBackground();" to "SkinBuilt();": the skin's images
//                        loaded and its controls made
//   memory.peak_mb X     the process's peak working set with the window shown
//   memory.private_mb X  its private memory then
// then ends the program. Exit code 0 when every figure was taken. With /window, the memory of any program
// once its visible window of the given class shows (the benchmark's null setup program): no skin figure.
//
//   StartupMonitor.exe [/window <class>] <program> [arguments]
#include <windows.h>
// windows.h first
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kLimitMs = 60000;

// The layout of the shared trace buffer: the writer's process id, then its text.
struct TraceBuffer {
  DWORD processId;
  char text[4096 - sizeof(DWORD)];
};

struct Search {
  DWORD processId;
  const wchar_t* windowClass;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  wchar_t name[64] = {};
  ::GetClassNameW(wnd, name, 64);
  if (pid == search->processId && ::IsWindowVisible(wnd) && std::wcscmp(name, search->windowClass) == 0) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  const bool anyProgram = argv != nullptr && argc >= 4 && std::wcscmp(argv[1], L"/window") == 0;
  const wchar_t* windowClass = anyProgram ? argv[2] : L"TMainForm";
  if (anyProgram) {
    argv += 2;
    argc -= 2;
  }
  if (argv == nullptr || argc < 2) {
    std::fprintf(stderr, "usage: StartupMonitor.exe [/window <class>] <program> [arguments]\n");
    return 2;
  }
  // The objects a trace viewer makes; a program's trace writes into the buffer while it holds the mutex.
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, L"DBWinMutex");
  HANDLE mapping =
      ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TraceBuffer), L"DBWIN_BUFFER");
  HANDLE bufferReady = ::CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
  HANDLE dataReady = ::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  if (mutex == nullptr || mapping == nullptr || bufferReady == nullptr || dataReady == nullptr) {
    std::fprintf(stderr, "the trace buffer could not be made\n");
    return 1;
  }
  auto* buffer = static_cast<TraceBuffer*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(TraceBuffer)));

  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  std::wstring folder = argv[1];
  folder.erase(folder.find_last_of(L"\\/") + 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(argv[1], &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    std::fprintf(stderr, "could not start the program (%lu)\n", ::GetLastError());
    return 1;
  }

  LARGE_INTEGER skinStart{}, skinEnd{};
  bool haveStart = false, haveEnd = false;
  Search search{process.dwProcessId, windowClass, nullptr};
  const DWORD begin = ::GetTickCount();
  while (search.found == nullptr && ::GetTickCount() - begin < kLimitMs) {
    if (::WaitForSingleObject(dataReady, 10) == WAIT_OBJECT_0) {
      LARGE_INTEGER now;
      ::QueryPerformanceCounter(&now);
      if (buffer->processId == process.dwProcessId) {
        const std::string text(buffer->text, strnlen(buffer->text, sizeof(buffer->text)));
        if (text == "BuildSkinBackground();") {
          skinStart = now;
          haveStart = true;
        } else if (text == "SkinBuilt();" && haveStart && !haveEnd) {
          skinEnd = now;
          haveEnd = true;
        }
      }
      ::SetEvent(bufferReady);
    }
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    ::EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
  }

  int rc = 0;
  if (anyProgram) {
    // No skin to time.
  } else if (haveStart && haveEnd) {
    std::printf("skin.build_ms %.1f\n", Milliseconds(skinStart, skinEnd));
  } else {
    std::fprintf(stderr, "the skin's traces were not seen\n");
    rc = 1;
  }
  if (search.found != nullptr) {
    ::Sleep(500);  // the first paint of every control
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    if (::GetProcessMemoryInfo(process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory))) {
      std::printf("memory.peak_mb %.1f\n", static_cast<double>(memory.PeakWorkingSetSize) / 1048576.0);
      // Wine leaves PrivateUsage at 0; PagefileUsage is the same commit charge on Windows.
      const SIZE_T committed = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
      std::printf("memory.private_mb %.1f\n", static_cast<double>(committed) / 1048576.0);
    } else {
      rc = 1;
    }
  } else {
    std::fprintf(stderr, "no main window\n");
    rc = 1;
  }
  std::fflush(stdout);
  ::TerminateProcess(process.hProcess, 0);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return rc;
}
