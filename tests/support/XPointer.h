#pragma once
// Real pointer input for window tests: the X server's pointer moved and its buttons pressed by xdotool,
// so that the events reach the test's windows through Wine's X11 driver exactly as a person's would.
// Wine starts a Unix program given by its path; its process cannot be waited on, so the program writes a
// file when it is done, and the test's thread pumps its messages meanwhile (the X events are read by
// that thread's message loop).

#include <windows.h>

#include <functional>
#include <string>

namespace orvotest {

class XPointer {
public:
  XPointer();
  ~XPointer();
  XPointer(const XPointer&) = delete;
  XPointer& operator=(const XPointer&) = delete;

  // Whether xdotool can be started here (the harness's Xvfb and the Debian package).
  static bool Available();

  // Each returns once xdotool has finished and the thread has handled its messages; false when xdotool
  // did not finish within the time limit. Screen coordinates; buttons 1 left, 2 middle, 3 right.
  bool MoveTo(int x, int y);
  bool Press(int button);
  bool Release(int button);
  // Releases the buttons this object pressed and has not released: a test that stopped halfway calls it
  // while its windows are still there, as Wine learns of a release only through one of its windows.
  void ReleaseHeld();
  // Presses and releases a key of the keyboard, by its X name ("Return", "Escape").
  bool Key(const std::string& name);

private:
  bool Run(const std::string& arguments);
  bool RunOnce(const std::string& arguments);

  std::string m_folder;    // Unix path, this object's own; empty when none could be made
  std::string m_doneFile;  // Unix path
  unsigned m_held = 0;     // bit n: button n pressed here
};

// Handles the thread's messages until cond holds (checked after each round) or timeoutMs has passed;
// then any messages still waiting. True when cond held.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 3000);
// Handles the thread's messages for a while.
void PumpFor(DWORD ms);

}  // namespace orvotest
