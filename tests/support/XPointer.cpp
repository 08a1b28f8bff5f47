#include "support/XPointer.h"

#include "support/TestUtil.h"

#include <cstdio>

namespace orvotest {

namespace {

constexpr wchar_t kShell[] = L"Z:\\bin\\sh";
constexpr wchar_t kXdotool[] = L"Z:\\usr\\bin\\xdotool";
constexpr DWORD kRunLimitMs = 10000;

void PumpWaiting() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    PumpWaiting();
    if (cond()) {
      PumpWaiting();
      return true;
    }
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void PumpFor(DWORD ms) {
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < ms) {
    PumpWaiting();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  PumpWaiting();
}

XPointer::XPointer() : m_folder(ClaimUnixScratchFolder("orvo-xpointer")), m_doneFile(m_folder + "/done") {}

XPointer::~XPointer() {
  if (m_folder.empty()) return;
  ::DeleteFileW(DosName(m_doneFile).c_str());
  ::RemoveDirectoryW(DosName(m_folder).c_str());
}

bool XPointer::Available() {
  char display[64] = {};
  return ::GetFileAttributesW(kXdotool) != INVALID_FILE_ATTRIBUTES &&
         ::GetFileAttributesW(kShell) != INVALID_FILE_ATTRIBUTES &&
         ::GetEnvironmentVariableA("DISPLAY", display, sizeof(display)) > 0;
}

bool XPointer::Run(const std::string& arguments) {
  // On a loaded machine a start of the shell now and then is not done in time: one more try.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (RunOnce(arguments)) return true;
    std::fprintf(stderr, "xdotool %s did not finish within %lu ms\n", arguments.c_str(),
                 static_cast<unsigned long>(kRunLimitMs));
  }
  return false;
}

bool XPointer::RunOnce(const std::string& arguments) {
  if (m_folder.empty()) return false;
  const std::wstring done = DosName(m_doneFile);
  ::DeleteFileW(done.c_str());
  // The shell reports the end of xdotool through the file; the pointer's state is then the X server's.
  std::wstring command = L"sh -c \"/usr/bin/xdotool " + Widen(arguments) + L"; echo $? > " + Widen(m_doneFile) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(kShell, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  return PumpUntil([&] { return ::GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, kRunLimitMs);
}

bool XPointer::MoveTo(int x, int y) {
  // Wine follows the X pointer only once this thread has asked for it: a motion made before the first
  // question is never seen, and the cursor stays where Wine last knew it.
  POINT before{};
  ::GetCursorPos(&before);
  const auto arrived = [&] {
    POINT pt{};
    return ::GetCursorPos(&pt) && pt.x == x && pt.y == y;
  };
  if (!Run("mousemove " + std::to_string(x) + " " + std::to_string(y))) return false;
  // Wine has taken the motion once its cursor position is there.
  if (PumpUntil(arrived)) return true;
  // A motion Wine missed is not sent again by a move to the same place: a step aside and back.
  POINT now{};
  ::GetCursorPos(&now);
  std::fprintf(stderr, "the cursor stayed at %ld,%ld after a move to %d,%d: moved again\n", now.x, now.y, x, y);
  return Run("mousemove " + std::to_string(x + 1) + " " + std::to_string(y)) &&
         Run("mousemove " + std::to_string(x) + " " + std::to_string(y)) && PumpUntil(arrived);
}

bool XPointer::Press(int button) {
  if (!Run("mousedown " + std::to_string(button))) return false;
  m_held |= 1U << button;
  const int key = button == 1 ? VK_LBUTTON : button == 3 ? VK_RBUTTON : VK_MBUTTON;
  return PumpUntil([&] { return ::GetAsyncKeyState(key) < 0; });
}

bool XPointer::Release(int button) {
  if (!Run("mouseup " + std::to_string(button))) return false;
  m_held &= ~(1U << button);
  const int key = button == 1 ? VK_LBUTTON : button == 3 ? VK_RBUTTON : VK_MBUTTON;
  return PumpUntil([&] { return ::GetAsyncKeyState(key) >= 0; });
}

void XPointer::ReleaseHeld() {
  for (int button = 1; button <= 3; ++button)
    if ((m_held & (1U << button)) != 0) Release(button);
}

bool XPointer::Key(const std::string& name) { return Run("key " + name); }

}  // namespace orvotest
