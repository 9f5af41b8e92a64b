// HEX text straight from a file, read and parsed in bounded pieces: memory
// stays the same whatever the file's size, and a bad byte is reported
// without reading on.
#pragma once

#include <cstdint>

#include "hexfile/HexParser.h"
#include "platform/FileSystem.h"

struct HexFileResult {
  bool readOk;  // false: the file could not be read as far as the parse needed
  HexResult hex;  // meaningful when readOk
  TextPosition where;  // of hex.errorOffset, when the parse failed
  FileError readError;  // why not, when not readOk (ShortRead for a file shorter than its size)
};

// Parses the first size bytes of file into area (zeroed by the caller).
HexFileResult ParseHexFile(File &file, uint64_t size, uint8_t *area, const HexLayout &layout);
