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
// the protected DACL; the suite's folder gets it also when it was there before; an existing vendor folder
// whose own rules let others change it (add, rename, delete entries, or its rules) gets its rules reset,
// on itself alone. When the suite's folder is moved aside, a pending restart its marker asked for is
// honoured (a marker of this boot that an administrator made) and its setups' log carried over; nothing
// else in it is used. Empty when the lookup failed or a level cannot be made safe.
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

// How far others than administrators may change a folder itself (what it holds is not judged).
enum class FolderRules {
  kMissing,
  kAdministratorsOnly,  // owned by Administrators, SYSTEM, TrustedInstaller (or the common base's owner), and
                        // no rule, inherited ones included, lets anyone else change it
  kOthersMayAdd,        // others may add or write entries, but not rename or delete them, nor the rules
  kOthersMayReplace,    // others may also rename or delete it or an entry of it
  kOthersMayRule,       // others may change its rules or its owner, so give themselves anything
  kNotOurs,             // a link, no folder, unreadable, or owned by someone untrusted
};
// The rules of the folder at path (no trailing backslash), seen through a handle that follows no link.
[[nodiscard]] FolderRules JudgeFolderRules(const std::string& path);
// Gives the folder at path the data folder's owner (where the token allows) and rules, on the folder alone
// (what it holds keeps its own), through a handle that follows no link; true when it is kAdministratorsOnly
// afterwards.
[[nodiscard]] bool ResetFolderRules(const std::string& path);
// Whether folder lies below the common application data folder and every level of it from the vendor folder
// down is kAdministratorsOnly: only then may the system be handed a path below it to delete at the next
// restart (it deletes by path, as SYSTEM: a level renamed or filled meanwhile would lead elsewhere).
[[nodiscard]] bool IsAdministratorsOnlyPath(const std::string& folder);
// Makes the folder at path (its parent there) with the data folder's rules, owned by Administrators where the
// token allows; false when anything is at path already (the last error says ERROR_ALREADY_EXISTS then).
[[nodiscard]] bool CreateAdministratorsFolder(const std::string& path);
