// The run log's file: its name, its lines, and that a log that cannot be written costs the program nothing.
#include "system/LogFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/RunLogFile.h"
#include "support/TestUtil.h"
#include "system/LogSink.h"

using namespace orvotest;

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  return t;
}

std::string FileName(const std::wstring& path) { return Narrow(path.substr(path.find_last_of(L'\\') + 1)); }

TEST(LogFile, RunsInTheSameSecondEachGetAFileOfTheirOwn) {
  TempDir dir;
  const SYSTEMTIME now = At(2024, 3, 7, 9, 5, 2, 999);
  rook::LogFile first, second, third;
  ASSERT_TRUE(first.Create(dir.PathW(), L"Orvo Suite III Setup_", now));
  ASSERT_TRUE(second.Create(dir.PathW(), L"Orvo Suite III Setup_", now));
  ASSERT_TRUE(third.Create(dir.PathW(), L"Orvo Suite III Setup_", now));
  EXPECT_EQ("Orvo Suite III Setup_20240307090502.log", FileName(first.Path()));
  EXPECT_EQ("Orvo Suite III Setup_20240307090502_2.log", FileName(second.Path()));
  EXPECT_EQ("Orvo Suite III Setup_20240307090502_3.log", FileName(third.Path()));

  // An existing file is never taken over: its content stays.
  first.Write(L"first run");
  rook::LogFile fourth;
  ASSERT_TRUE(fourth.Create(dir.PathW(), L"Orvo Suite III Setup_", now));
  EXPECT_EQ("Orvo Suite III Setup_20240307090502_4.log", FileName(fourth.Path()));
  EXPECT_EQ((std::vector<std::string>{"first run"}), ReadRunLog(Narrow(first.Path())).lines);
}

TEST(LogFile, WritesUtf8LinesLedByTheLocalTimeToTheMillisecondAndTheThread) {
  TempDir dir;
  rook::LogFile log;
  ASSERT_TRUE(log.Create(dir.PathW(), L"x_", At(2024, 12, 31, 23, 59, 59, 0)));
  SYSTEMTIME before;
  ::GetLocalTime(&before);
  log.Write(L"Installing Orvo \u00C4lpha \u0416");
  log.Write(L"CreateProcess failed (2).\n");  // a system text with its own line end: still one line
  log.Write(L"two\r\nlines");
  DWORD worker = 0;
  std::thread([&] {
    worker = ::GetCurrentThreadId();
    log.Write(L"from a worker");
  }).join();

  const RunLogFile read = ReadRunLog(Narrow(log.Path()));
  EXPECT_TRUE(read.hasBom);
  EXPECT_EQ((std::vector<std::string>{"Installing Orvo \xC3\x84lpha \xD0\x96", "CreateProcess failed (2).",
                                      "two  lines", "from a worker"}),
            read.lines);
  // Each line names the thread that wrote it.
  const DWORD self = ::GetCurrentThreadId();
  ASSERT_NE(self, worker);
  EXPECT_EQ((std::vector<DWORD>{self, self, self, worker}), read.threads);
  ASSERT_EQ(4u, read.stamps.size());
  // yyyy-MM-dd HH:mm:ss.fff of today.
  char today[16];
  std::snprintf(today, sizeof today, "%04u-%02u-%02u ", before.wYear, before.wMonth, before.wDay);
  for (const std::string& stamp : read.stamps) {
    ASSERT_EQ(23u, stamp.size()) << stamp;
    EXPECT_EQ(today, stamp.substr(0, 11));
    EXPECT_EQ(':', stamp[13]);
    EXPECT_EQ(':', stamp[16]);
    EXPECT_EQ('.', stamp[19]);
  }
  EXPECT_EQ("2024-01-02 03:04:05.006", Narrow(rook::LogLineStamp(At(2024, 1, 2, 3, 4, 5, 6))));
}

// Records what reaches the sink, and the last error each line found.
class RecordingSink : public rook::LogSink {
public:
  void Write(const std::wstring& line) override {
    lines.push_back(line);
    ::SetLastError(ERROR_DISK_FULL);  // a sink may change it; the caller must not see that
  }
  std::vector<std::wstring> lines;
};

TEST(LogFile, ALogThatCannotBeWrittenDropsItsLinesAndChangesNothingForTheCaller) {
  rook::LogFile nowhere;
  EXPECT_FALSE(nowhere.Create(L"C:\\no such folder\\deeper\\", L"Orvo Suite III Setup_", At(2024, 1, 1, 0, 0, 0, 0)));
  EXPECT_TRUE(nowhere.Path().empty());
  nowhere.Write(L"dropped");

  // No sink: nothing happens. A sink gets the line, narrow text converted, and the last error survives.
  rook::LogSink* previous = rook::SetLogSink(nullptr);
  ::SetLastError(ERROR_ACCESS_DENIED);
  rook::Log(L"to nowhere");
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
  RecordingSink sink;
  rook::SetLogSink(&sink);
  ::SetLastError(ERROR_ACCESS_DENIED);
  rook::Log(L"wide");
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
  rook::Log(std::string("narrow \xC4"));  // code page 1252
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
  rook::SetLogSink(previous);
  EXPECT_EQ((std::vector<std::wstring>{L"wide", L"narrow \u00C4"}), sink.lines);
}

}  // namespace

namespace {

// The /log file is named by a command line and may lie anywhere: a second name of another file there is
// refused (nothing is written into what it names), and a plain file is emptied and taken.
TEST(LogFile, ALogNamedByPathIsTakenOnlyAsAPlainFileOfOneName) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.Path() + "victim.txt", "kept"));
  if (!::CreateHardLinkA((dir.Path() + "second.log").c_str(), (dir.Path() + "victim.txt").c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links (" << ::GetLastError() << ")";
  }
  {
    rook::LogFile log;
    EXPECT_FALSE(log.CreateAt(dir.PathW() + L"second.log"));
    log.Write(L"dropped");
  }
  EXPECT_EQ("kept", ReadTextFile(dir.Path() + "victim.txt"));
  ASSERT_TRUE(WriteTextFile(dir.Path() + "old.log", "an older run's long text"));
  {
    rook::LogFile log;
    ASSERT_TRUE(log.CreateAt(dir.PathW() + L"made\\old.log"));
    ASSERT_TRUE(log.CreateAt(dir.PathW() + L"old.log"));
  }
  EXPECT_EQ("\xEF\xBB\xBF", ReadTextFile(dir.Path() + "old.log"));
  EXPECT_TRUE(FileExists(dir.Path() + "made\\old.log"));
}

// A file link planted at the log's predictable name leads elsewhere: the log must never write through it.
TEST(LogFile, ALinkAtTheLogsNameIsNeverFollowed) {
  TempDir dir;
  const SYSTEMTIME now = At(2024, 5, 6, 7, 8, 9, 0);
  const std::wstring target = dir.PathW() + L"victim.txt";
  const std::wstring planted = dir.PathW() + L"Orvo Suite III Setup_20240506070809.log";
  // A dangling link: the log's creation would make the file it points to.
  if (!::CreateSymbolicLinkW(planted.c_str(), target.c_str(), 0) ||
      !(::GetFileAttributesW(planted.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) ||
      ::GetFileAttributesW(planted.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no file symbolic links (Wine): the link case runs on Windows only";
  }
  rook::LogFile log;
  ASSERT_TRUE(log.Create(dir.PathW(), L"Orvo Suite III Setup_", now));
  log.Write(L"line");
  EXPECT_EQ("Orvo Suite III Setup_20240506070809_2.log", FileName(log.Path()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(target.c_str())) << "written through the link";
  ::DeleteFileW(planted.c_str());
}

}  // namespace
