#pragma once
// A well-known security identifier held in place, for building and comparing access rules.

#include <windows.h>

namespace rook {

struct WellKnownSid {
  explicit WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof sid;
    ok = ::CreateWellKnownSid(type, nullptr, sid, &size) != FALSE;
  }
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  bool ok = false;  // false: sid holds nothing
};

}  // namespace rook
