// How the converter upper-cases a HEX path and names the BIN file beside it.
#pragma once

#include <string>

#include "platform/PathParts.h"

// Upper-cases the path in place (ASCII letters only; other bytes stay as they
// are): a Windows path whole, a POSIX path in its file name only, so the
// folders still name what is on disk.
void UpperCasePath(std::string &path, PathStyle style);

// The BIN file's path: the upper-cased file name with its first ".HEX" made
// ".BIN" and whatever followed dropped, in the source's folder or in `folder`
// when one is given. A name without ".HEX" gets ".BIN" appended, so the
// output never replaces its source.
std::string BinPathFor(const std::string &sourcePath, PathStyle style, const std::string &folder = std::string());
