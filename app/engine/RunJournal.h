#pragma once
// What a run writes down before it changes the machine, so that the next start can tell a run that was cut
// short (ended from outside, the power switch) and finish what it was doing: the unfinished-run mark and
// the steps of the uninstaller copy's swap and of the installed-programs entry. Kept as values of the
// vendor key (HKLM\SOFTWARE\VINTRAL, the process's default view), which only administrators can change and
// which outlives the suite key and the data folder that the steps replace or remove.

#include <string>

namespace journal {

// Journal names, each a value of the vendor key.
inline constexpr char kRun[] = "Orvo Suite III run";
inline constexpr char kSwap[] = "Orvo Suite III swap";
inline constexpr char kEntry[] = "Orvo Suite III entry";

// Steps of the swap, in order.
inline constexpr char kSwapCopying[] = "copying";     // the new copy is being built beside the data folder
inline constexpr char kSwapReady[] = "ready";         // the new copy is complete and checked
inline constexpr char kSwapOldMoved[] = "old moved";  // the data folder has been renamed aside
inline constexpr char kSwapInPlace[] = "in place";    // the new copy is the data folder; the old one may remain
// Steps of the entry.
inline constexpr char kEntryWriting[] = "writing";  // the values are being written under the temporary name
inline constexpr char kEntryWritten[] = "written";  // every value is there: the key only needs its name

}  // namespace journal

// Writes one journal value, flushed so that it outlives a power cut; false when the key cannot be written.
[[nodiscard]] bool WriteJournal(const char* name, const std::string& value);
// The value, empty when there is none.
[[nodiscard]] std::string ReadJournal(const char* name);
void ClearJournal(const char* name);

// The unfinished-run mark: set as a run starts to change the machine, cleared as it ends (its destructor),
// so a mark found at a start is a run that never ended.
class UnfinishedRunMark {
public:
  // what: "install", "uninstall"...
  explicit UnfinishedRunMark(const std::string& what);
  ~UnfinishedRunMark();
  UnfinishedRunMark(const UnfinishedRunMark&) = delete;
  UnfinishedRunMark& operator=(const UnfinishedRunMark&) = delete;
};
