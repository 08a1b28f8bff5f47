/*
 * Finds and parses the setup logs for tests. Reading a file splits it into time stamps, thread ids
 * and texts, one entry in each vector per line, so an index means the same line in all three. To
 * find the log of a process, the files are read from the newest back until one names it.
 */
#include "support/RunLogFile.h"

#include <algorithm>

#include "support/TestUtil.h"
#include "system/UniqueHandle.h"

namespace orvotest {

namespace {

constexpr size_t kStampLength = 23;  // yyyy-MM-dd HH:mm:ss.fff

std::string TempFolder() {
  char temp[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH + 1, temp);
  return temp;
}

}  // namespace

std::string RunLogFile::Find(const std::string& text) const {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return line;
  }
  return {};
}

std::string RunLogFile::All() const {
  std::string all = path + ":\n";
  for (const std::string& line : lines) all += "  " + line + "\n";
  return all;
}

std::vector<std::string> RunLogPaths() {
  std::vector<std::string> paths;
  const std::string folder = TempFolder();
  WIN32_FIND_DATAA data;
  rook::ScopedFindHandle find(::FindFirstFileA((folder + "Orvo Suite III Setup_*.log").c_str(), &data));
  if (!find) return paths;
  do {
    paths.push_back(folder + data.cFileName);
  } while (::FindNextFileA(find.Get(), &data));
  // Oldest first: the stamp leads, and a suffixed name sorts after the one it yielded to.
  std::sort(paths.begin(), paths.end());
  return paths;
}

RunLogFile ReadRunLog(const std::string& path) {
  RunLogFile log;
  log.path = path;
  std::string bytes = ReadTextFile(path);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    log.hasBom = true;
    // Without this the first line's columns would be shifted by three bytes.
    bytes.erase(0, 3);
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    // A last line without a line end still counts; the step past it then ends the loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    log.stamps.push_back(line.substr(0, kStampLength));
    // " [<thread id>] " after the stamp, then the text.
    DWORD thread = 0;
    size_t text = kStampLength + 1;
    const size_t close = line.find("] ", kStampLength);
    // With thread 1234 the digits start at column 25, "] " is found at 29 and the text begins at
    // 31. At least one digit is required, as stoul throws without one. A line of another form
    // keeps thread 0.
    if (line.compare(kStampLength, 2, " [") == 0 && close != std::string::npos && close > kStampLength + 2 &&
        line.find_first_not_of("0123456789", kStampLength + 2) == close) {
      thread = static_cast<DWORD>(std::stoul(line.substr(kStampLength + 2, close - kStampLength - 2)));
      text = close + 2;
    }
    log.threads.push_back(thread);
    // substr throws when it starts past the end, so a line that is too short gives an empty text.
    log.lines.push_back(line.size() > text ? line.substr(text) : std::string());
    start = end + 2;
  }
  return log;
}

RunLogFile FindRunLog(DWORD pid) {
  // The commas keep process 12 from matching process 123.
  const std::string mark = ", process " + std::to_string(pid) + ",";
  const std::vector<std::string> paths = RunLogPaths();
  // The newest first: a process id may have served an earlier run too.
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
    RunLogFile log = ReadRunLog(*path);
    if (log.lines.size() > 1 && log.lines[1].find(mark) != std::string::npos) return log;
  }
  return {};
}

}  // namespace orvotest
