#pragma once
// Full paths and their roots, told from the text alone ("C:\...", "\\server\share\..."): no current folder
// or drive can change what such a path names.

#include <cctype>
#include <string>

namespace rook {

// A drive path (C:\ or C:/) or a share (\\server\...).
template <class Char>
bool IsFullPath(const std::basic_string<Char>& path) {
  const auto c = [&path](size_t i) { return static_cast<unsigned>(path[i]); };
  if (path.size() >= 3 && c(0) < 0x80 && std::isalpha(static_cast<int>(c(0))) && c(1) == ':' &&
      (c(2) == '\\' || c(2) == '/')) {
    return true;
  }
  return path.size() > 2 && c(0) == '\\' && c(1) == '\\';
}

// The root of a full path ending in a backslash: "C:\" for a drive path, "\\server\share\" for a share; empty
// for anything else, a share without its share name among them.
template <class Char>
std::basic_string<Char> PathRoot(const std::basic_string<Char>& path) {
  using Text = std::basic_string<Char>;
  if (!IsFullPath(path)) return {};
  if (path[0] != Char('\\')) return Text{path[0], Char(':'), Char('\\')};
  const size_t server = path.find(Char('\\'), 2);
  if (server == Text::npos || server == 2) return {};
  const size_t share = path.find(Char('\\'), server + 1);
  const Text root = path.substr(0, share);
  if (root.size() == server + 1) return {};
  return root + Char('\\');
}

// A root itself (C:\, \\server\share\), with or without its last backslash.
template <class Char>
bool IsPathRoot(const std::basic_string<Char>& path) {
  const std::basic_string<Char> root = PathRoot(path);
  return !root.empty() && (path.size() == root.size() || path.size() + 1 == root.size());
}

}  // namespace rook
