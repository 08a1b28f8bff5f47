#pragma once
#include <string>

// The system's common application data folder ending in a backslash; empty when the lookup failed.
std::string GetCommonAppDataBase();

// Where the common data folder is (narrow, ending in a backslash), nothing made or checked: for questions
// about what is there, which must not create it. Empty when the lookup failed.
std::string CommonDataFolderName();

// The common data folder: <common application data>\VINTRAL\Orvo Suite III\ (narrow, ending in a
// backslash), made ready whenever it is asked for. Neither level is followed when it is a link: a level
// that is a link, no folder, or owned by someone else than Administrators, SYSTEM, TrustedInstaller or
// the owner of the common application data folder is moved aside and made anew. A level made here gets
// the protected DACL; the suite's folder gets it also when it was there before, the vendor folder then
// stays as it is. Empty when the lookup failed or a level cannot be made safe.
std::string GetCommonDataFolder();

// The same folder, its two levels made ready as above, but the tree below the suite's folder not
// inspected: for callers that only name a file in it (the restart marker, the installed-programs entry's
// commands). Every start of the program looks at the whole tree first (the uninstaller copy's start
// check, or GetCommonDataFolder as the main window is made), every run again as it begins, and a tree
// found protected then cannot be changed by anyone but an administrator; walking it again for each name
// cost about 0.3 s under Wine once the uninstaller copy is there.
std::string GetCommonDataFolderPath();

// A new, empty folder at path (beside the data folder, no trailing backslash) with the data folder's
// protected DACL. What was there goes first: a folder of ours is deleted, anything else moved aside.
[[nodiscard]] bool CreateFreshDataFolder(const std::string& path);
// Nothing left at path, as above; true when the name is free.
[[nodiscard]] bool FreeDataFolderPath(const std::string& path);

// Whether the folder at path (no trailing backslash needed) and everything below it are protected as the
// data folder is made: no link, no file with a second name, every owner Administrators, SYSTEM or
// TrustedInstaller (no account, not even an administrator's), no rule that lets anyone else change an entry,
// every folder listed to its end and none more than 64 levels deep. Only such a tree is a place whose paths may be
// handed to the system to delete at the next restart.
[[nodiscard]] bool IsProtectedDataFolder(const std::string& path);

// Whether this program is the uninstaller copy: it lies below the common data folder.
[[nodiscard]] bool IsStartedFromDataFolder();

// Whether this program is the uninstaller copy (it lies below the common data folder) and that folder is
// not IsProtectedDataFolder: it cannot move its own folder aside, so it must run and load nothing from
// there; the caller ends it before anything is started. folder receives the data folder's path.
[[nodiscard]] bool IsStartedFromUnprotectedDataFolder(std::string& folder);
