#pragma once
// The setup program's switches. Each argument after the program path counts when, lower-cased, it equals
// a switch exactly: "-U" is "-u", while "/u" and "-u1" are nothing. Order and repetition do not matter.

#include <string>

struct StartSwitches {
  bool uninstall = false;  // -u
  bool silent = false;     // -s
  bool selectAll = false;  // -a
};

StartSwitches ParseStartSwitches(const std::wstring& commandLine);
// The switches of this process's own command line.
StartSwitches ReadStartSwitches();
