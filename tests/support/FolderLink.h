#pragma once
// Folder links (junctions) and owners for the tests that plant them where the suite keeps its files.

#include <windows.h>

#include <string>

namespace orvotest {

// Makes link a junction to the folder target (both absolute). False when this file system cannot
// hold one (Wine reports success for a folder symbolic link but makes nothing, and has no junctions).
bool MakeFolderLink(const std::string& link, const std::string& target);
// Whether path itself is a link (a reparse point), seen without following it.
bool IsLink(const std::string& path);
// The owner of path as SID text ("S-1-5-32-544"); empty when it cannot be read.
std::string OwnerOf(const std::string& path);
// Gives path the owner sid (SID text), as a restore would; true when the owner then reads back so
// (Wine keeps no owner but the user's).
bool SetOwner(const std::string& path, const std::string& sid);

}  // namespace orvotest
