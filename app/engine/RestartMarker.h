#pragma once
// The pending-restart marker ("lock" in the common data folder, deleted by the system at the next restart)
// and the restart itself.

#include <string>

// Whether the marker file exists: the setup program must not run again before Windows has restarted.
bool IsRestartPending();
// Creates the empty marker and schedules its deletion at the next restart; 1 when the marker exists
// afterwards with its deletion scheduled (or existed already), else 0.
int CreateRestartMarker();
// Restarts the machine at once without forcing applications closed; true when the restart was started.
bool RestartWindows();

// The marker's path: the common data folder (created on demand) + "lock".
std::string GetRestartMarkerPath();
