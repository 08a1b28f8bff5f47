#pragma once
// The pending-restart marker ("lock" in the common data folder, deleted by the system at the next restart)
// and the restart itself.

#include <string>

// Whether the marker file exists: the setup program must not run again before Windows has restarted. A
// marker stamped with an earlier boot than this one outlived its restart (its scheduled deletion was lost):
// it is logged, deleted, and not pending. A marker without a stamp counts as pending.
[[nodiscard]] bool IsRestartPending();
// Creates the marker stamped with this boot's start and schedules its deletion at the next restart; true
// when the marker exists afterwards with its deletion scheduled (or existed already).
[[nodiscard]] bool CreateRestartMarker();
// Restarts the machine at once without forcing applications closed; true when the restart was started.
[[nodiscard]] bool RestartWindows();

// When Windows last started, in whole seconds since 1601 (UTC): the system time less the time since the
// start. The same within a boot up to rounding and clock slewing; see kBootTimeToleranceSeconds.
unsigned long long CurrentBootTime();
// The marker's content for a boot time, and the boot time read back from a content (false: no stamp).
std::string MarkerStamp(unsigned long long bootTime);
[[nodiscard]] bool ReadMarkerStamp(const std::string& content, unsigned long long& bootTime);

// The marker's path: the common data folder + "lock". Only named: asking makes no folder.
std::string GetRestartMarkerPath();
