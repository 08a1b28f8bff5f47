#pragma once
// The pending-restart marker ("lock" in the common data folder, deleted by the system at the next restart)
// and the restart itself.

#include <string>

// Whether the marker file exists: the setup program must not run again before Windows has restarted.
[[nodiscard]] bool IsRestartPending();
// Creates the empty marker and schedules its deletion at the next restart; true when the marker exists
// afterwards with its deletion scheduled (or existed already).
[[nodiscard]] bool CreateRestartMarker();
// Restarts the machine at once without forcing applications closed; true when the restart was started.
[[nodiscard]] bool RestartWindows();

// The marker's path: the common data folder (created on demand) + "lock".
std::string GetRestartMarkerPath();
