#pragma once
// The pending-restart marker ("lock" in the common data folder, deleted by the system at the next restart)
// and the restart itself.

#include <string>

// Whether the marker file exists: the setup program must not run again before Windows has restarted. A
// marker stamped with an earlier boot than this one outlived its restart (its scheduled deletion was lost):
// it is logged, deleted, and not pending. A marker without a stamp counts as pending.
[[nodiscard]] bool IsRestartPending();
// Creates the marker stamped with this boot's start; true when it exists afterwards (or existed already).
// Its deletion at the next restart is scheduled only where every level of the data folder is one only
// administrators can change (the system deletes by path then, as SYSTEM); elsewhere the stamp alone tells
// after the restart that it is stale. False also when that schedule fails.
[[nodiscard]] bool CreateRestartMarker();
// Restarts the machine at once without forcing applications closed; true when the restart was started.
[[nodiscard]] bool RestartWindows();

// When Windows last started, in whole seconds since 1601 (UTC): the system time less the time since the
// start. The same within a boot up to rounding and clock slewing; see kBootTimeToleranceSeconds.
unsigned long long CurrentBootTime();
// The marker's content for a boot time, and the boot time read back from a content (false: no stamp).
std::string MarkerStamp(unsigned long long bootTime);
[[nodiscard]] bool ReadMarkerStamp(const std::string& content, unsigned long long& bootTime);

// Whether a marker with this content, last written at writtenSeconds (seconds since 1601, UTC), was made in
// this boot: stamped with it, or without a stamp (an earlier version's empty marker) written since it started.
[[nodiscard]] bool IsMarkerOfThisBoot(const std::string& content, unsigned long long writtenSeconds);

// The marker's path: the common data folder + "lock". Only named: asking makes no folder.
std::string GetRestartMarkerPath();
