#pragma once
// Renames the system carries out at the next restart (its PendingFileRenameOperations), asked for and
// taken back by path. Paths are full, without a trailing backslash.

#include <string>

// Asks the system to rename from to to at the next restart, before anyone can start a program; true when
// it was recorded.
[[nodiscard]] bool RenameAtRestart(const std::string& from, const std::string& to);
// Whether the system still has to rename from at the next restart: once the machine has restarted, the
// rename is no longer listed.
[[nodiscard]] bool IsRenamedAtRestart(const std::string& from);
// Drops the renames of from; what other programs asked for stays as it was.
void CancelRenameAtRestart(const std::string& from);
