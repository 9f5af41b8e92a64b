// Where a path's folder ends and its file name begins, by the separators of
// the system that named it.
#pragma once

#include <cstddef>
#include <string>

enum class PathStyle : unsigned char {
  // Case-insensitive names; "\", "/" and a drive's ":" separate.
  Windows,
  // Case-sensitive names; "/" separates.
  Posix,
};

// The index of the file name's first character (0 when the path has no folder).
inline size_t FileNameStart(const std::string &path, PathStyle style)
{
  const size_t separator = path.find_last_of(style == PathStyle::Windows ? "\\/:" : "/");
  return separator == std::string::npos ? 0 : separator + 1;
}
