// The assembler's reading of Intel HEX: every address laid out from 0 in a
// 512 KiB image, records of up to 255 data bytes, no limit that fails a record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hexfile/HexFile.h"
#include "hexfile/HexParser.h"

// The image buffer, and the longest image a BIN file may hold.
constexpr uint32_t kBinImageSize = 524288;

// Parses the text into image (kBinImageSize bytes, zeroed by the caller).
// Bytes from kBinImageSize on are dropped but still count in imageEnd;
// baseAddress is the address of the first data record, kept on failure too.
HexResult ParseHexText(const char *text, size_t textLength, uint8_t *image);

// The same, reading the first size bytes of file in bounded pieces.
HexFileResult ParseHexTextFile(File &file, uint64_t size, uint8_t *image);
