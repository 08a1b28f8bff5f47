#include "engine/RunJournal.h"

#include <windows.h>

#include <cstdio>

#include "system/WinRegistry.h"

namespace {

constexpr char kVendorKey[] = "SOFTWARE\\VINTRAL\\";

}  // namespace

bool WriteJournal(const char* name, const std::string& value) {
  rook::RegAccessor key;
  if (!key.Open(HKEY_LOCAL_MACHINE, kVendorKey, true, false)) return false;
  const bool written = key.WriteString(name, value);
  // The step must be on disk before the change it announces.
  key.Flush();
  return written;
}

std::string ReadJournal(const char* name) {
  rook::RegAccessor key;
  std::string value;
  if (!key.OpenForRead(HKEY_LOCAL_MACHINE, kVendorKey) || !key.ReadString(name, value)) return {};
  return value;
}

void ClearJournal(const char* name) {
  rook::RegAccessor key;
  if (!key.Open(HKEY_LOCAL_MACHINE, kVendorKey, false, false)) return;
  ::RegDeleteValueA(key.Get(), name);
  key.Flush();
}

UnfinishedRunMark::UnfinishedRunMark(const std::string& what) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char started[64];
  std::snprintf(started, sizeof started, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  (void)WriteJournal(journal::kRun,
                     what + " run of process " + std::to_string(::GetCurrentProcessId()) + ", started " + started);
}

UnfinishedRunMark::~UnfinishedRunMark() { ClearJournal(journal::kRun); }
