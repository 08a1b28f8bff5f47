#pragma once
// What a substitute received, appended for the tests to read: one line per start, in the file
// "<its own path>.log" beside it and, when the environment names ORVO_TOOL_LOG, in that shared file too.
// Line format (UTF-8): <exe file name>|<whole command line>|<current folder>

#include <string>

namespace toollog {

void RecordStart();
// Appends a free-form line ("<exe file name>|<text>") to the same files.
void RecordNote(const std::wstring& text);
// Folder of the running module, ending in a backslash.
std::wstring ModuleFolder();
std::wstring ModulePath();

}  // namespace toollog
