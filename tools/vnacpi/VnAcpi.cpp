// Substitute for the vendor's ACPI library. Its answers come from VnAcpi.ini beside it, section
// [Answers]; without that file it describes a supported board (MBIF version 3, item 0x60008 clear).
//   MbifVersion=3      value at the start of the first argument's data
//   Item60008=0x0      value handed out for item 0x60008
//   ArgCount=1         answer of AcpiGetArgCount (any 32-bit value, negative too)
//   InitFails=1, MbifFails=1, FirstArgFails=1, ArgDataNull=1, GetItemFails=1
// A failing AcpiGetItem still writes the item value, so a caller that ignores the result shows up.
// Every call is recorded through ToolLog.

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "ToolLog.h"

namespace {

// Read only by the variant that exports AcpiGetItem.
[[maybe_unused]] constexpr uint32_t kSuiteItem = 0x60008;
// Layout written into the caller's buffer: argument count, then the first argument (type, data
// length, data).
constexpr size_t kFirstArgOffset = 4;
constexpr size_t kArgDataOffset = 8;
constexpr uint32_t kMbifBytes = 16;

long long Answer(const wchar_t* key, long long def) {
  const std::wstring ini = toollog::ModuleFolder() + L"VnAcpi.ini";
  wchar_t text[64] = {};
  ::GetPrivateProfileStringW(L"Answers", key, L"", text, 64, ini.c_str());
  if (text[0] == L'\0') return def;
  return std::wcstoll(text, nullptr, 0);
}

bool Fails(const wchar_t* key) { return Answer(key, 0) != 0; }

// printf-like, so the compiler checks each format against its arguments.
__attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2))) void Note(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::wstring wide(text, text + std::strlen(text));
  toollog::RecordNote(wide);
}

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof(v)); }

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI AcpiInit() {
  Note("AcpiInit");
  return Fails(L"InitFails") ? 0 : 1;
}

__declspec(dllexport) int WINAPI AcpiMbif(void* buffer, uint32_t* size) {
  Note("AcpiMbif size=%llu", static_cast<unsigned long long>(size ? *size : 0));
  if (Fails(L"MbifFails") || !buffer || !size || *size < kMbifBytes) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  Put32(bytes, 1);
  Put32(bytes + kFirstArgOffset, 1);      // integer
  Put32(bytes + kFirstArgOffset + 4, 4);  // data length
  Put32(bytes + kFirstArgOffset + kArgDataOffset, static_cast<uint32_t>(Answer(L"MbifVersion", 3)));
  *size = kMbifBytes;
  return 1;
}

__declspec(dllexport) int WINAPI AcpiGetArgCount(void* buffer) {
  Note("AcpiGetArgCount");
  if (!buffer) return 0;
  return static_cast<int>(Answer(L"ArgCount", 1));
}

__declspec(dllexport) void* WINAPI AcpiFirstArg(void* buffer) {
  Note("AcpiFirstArg");
  if (!buffer || Fails(L"FirstArgFails")) return nullptr;
  return static_cast<uint8_t*>(buffer) + kFirstArgOffset;
}

__declspec(dllexport) void* WINAPI AcpiGetArgData(void* argument) {
  Note("AcpiGetArgData");
  if (!argument || Fails(L"ArgDataNull")) return nullptr;
  return static_cast<uint8_t*>(argument) + kArgDataOffset;
}

#ifndef VNACPI_WITHOUT_GETITEM
__declspec(dllexport) int WINAPI AcpiGetItem(uint32_t item, uint32_t* value) {
  Note("AcpiGetItem item=0x%llx in=0x%llx", static_cast<unsigned long long>(item), value ? *value : 0xFFFFFFFFull);
  if (!value) return 0;
  if (item == kSuiteItem) *value = static_cast<uint32_t>(Answer(L"Item60008", 0));
  return (item == kSuiteItem && !Fails(L"GetItemFails")) ? 1 : 0;
}
#endif

}  // extern "C"
