#pragma once
// Folder links (junctions) and owners for the tests that plant them where the suite keeps its files.

#include <windows.h>

#include <string>

namespace orvotest {

// Makes link a junction to the folder target (both absolute). False when this file system cannot
// hold one (Wine reports success for a folder symbolic link but makes nothing, and has no junctions).
bool MakeFolderLink(const std::string& link, const std::string& target);
// Makes link a link to the folder target (both absolute): a junction where the file system holds one, else
// (Wine) a symbolic link of the host's file system, which Wine lists as a reparse point (though it follows
// it when the link itself is opened). False when neither can be made.
bool MakeAnyFolderLink(const std::string& link, const std::string& target);
// Whether path itself is a link (a reparse point), seen without following it.
bool IsLink(const std::string& path);
// The owner of path as SID text ("S-1-5-32-544"); empty when it cannot be read.
std::string OwnerOf(const std::string& path);
// Gives path the owner sid (SID text), as a restore would; true when the owner then reads back so
// (Wine keeps no owner but the user's).
bool SetOwner(const std::string& path, const std::string& sid);

}  // namespace orvotest
