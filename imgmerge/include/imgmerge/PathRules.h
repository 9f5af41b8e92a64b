// How the converter upper-cases a HEX path and names the BIN file beside it.
#pragma once

#include <string>

enum class PathStyle : unsigned char {
    // Case-insensitive names; "\", "/" and a drive's ":" separate: the whole path is upper-cased.
    Windows,
    // Case-sensitive names; "/" separates: only the file name is upper-cased,
    // so the folders still name what is on disk.
    Posix,
};

// Upper-cases the path in place (ASCII letters only; other bytes stay as they are).
void UpperCasePath(std::string& path, PathStyle style);

// The BIN file's path: the upper-cased file name with its first ".HEX" made
// ".BIN" and whatever followed dropped, in the source's folder. A name without
// ".HEX" gets ".BIN" appended, so the output never replaces its source.
std::string BinPathFor(const std::string& sourcePath, PathStyle style);
