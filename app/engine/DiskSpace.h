#pragma once
// Whether the drives an install writes to have room for it: the install folder's drive for the selected
// applications, the data folder's drive for the uninstaller copy of the package. A run that cannot fit is
// refused before any change; a copy that runs out of space on the way is told the same way.

#include <cstdint>
#include <optional>
#include <string>

// A drive that lacks room for what the run puts on it.
struct SpaceShortage {
  std::string drive;  // its root, "M:\"
  std::string what;   // what needs the room, "the install folder M:\Orvo Suite III\"
  double requiredMb = 0;
  uint64_t availableMb = 0;
};

// Free megabytes on the drive or share that holds path (its root, as the window's "Space available" shows
// them); nothing when the root is unknown or the system cannot tell.
[[nodiscard]] std::optional<uint64_t> FreeMbOf(const std::string& path);

// The room the files below folder (ending in a backslash) take on the drive that holds target: each file
// rounded up to that drive's cluster. Links are not entered.
[[nodiscard]] uint64_t FolderBytesOn(const std::wstring& folder, const std::string& target);

// Before an install: installFolder's drive must hold requiredMb (the window's "Space required"), and
// dataFolder's drive the package's copy (packageBytes); one drive holding both must hold the sum. A drive
// whose free space cannot be told is not refused.
[[nodiscard]] std::optional<SpaceShortage> CheckRunSpace(const std::string& installFolder, double requiredMb,
                                                         const std::string& dataFolder, uint64_t packageBytes);

// What the log and the window say: which drive, for what, the figures.
[[nodiscard]] std::wstring DiskFullMessage(const SpaceShortage& shortage);
