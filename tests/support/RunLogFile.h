#pragma once
// The log a run of the setup program leaves in the temporary folder ("Orvo Suite III Setup_*.log"), read
// back by a test: found by the process id that its second line names.

#include <windows.h>

#include <string>
#include <vector>

namespace orvotest {

struct RunLogFile {
  std::string path;                 // empty when the process left no log
  std::vector<std::string> stamps;  // each line's time stamp
  std::vector<DWORD> threads;       // each line's thread id; 0 where the line has none
  std::vector<std::string> lines;   // each line's text after its stamp (UTF-8)
  bool hasBom = false;

  // The first line that contains text; empty when none does.
  std::string Find(const std::string& text) const;
  bool Has(const std::string& text) const { return !Find(text).empty(); }
  // Every line, for a failure message.
  std::string All() const;
};

// Full paths of every setup log in this user's temporary folder, oldest first.
std::vector<std::string> RunLogPaths();
// Reads one log file.
RunLogFile ReadRunLog(const std::string& path);
// The log of process pid (the newest such); path empty when there is none.
RunLogFile FindRunLog(DWORD pid);

}  // namespace orvotest
