// Loads one firmware file, Intel HEX or raw BIN, into a flat image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hexfile/HexParser.h"
#include "platform/FileSystem.h"

// The image area sits behind the 16-byte header room of the 400 KiB output buffer.
constexpr uint32_t kImageAreaSize = 409584;
// No HEX data record may reach beyond this offset.
constexpr uint32_t kHexImageLimit = 307200;

enum class ImageFormat : uint8_t { Unknown, Hex, Bin };

enum class LoadError : uint8_t { None, CannotOpen, EmptyFile, ReadFailed, UnknownFormat, BinTooLarge, BadHex };

// Why a load failed; the dialog shows one text for all of these.
struct LoadFailure {
  LoadError error = LoadError::None;
  HexResult hex{};  // with BadHex
  TextPosition where{0, 0};  // with BadHex: line and column in the file
  uint64_t fileSize = 0;  // with BinTooLarge
  FileError file;  // with CannotOpen and ReadFailed: the file layer's reason
};

// ".HEX" anywhere in the file name (any case) means HEX, else ".BIN" means BIN.
ImageFormat FormatFromPath(const std::string &path);

// Parses HEX text into the zeroed image area; imageLength is left unpadded.
bool ParseHexImage(const char *text, size_t length, uint8_t *area, uint32_t &imageLength, HexResult *detail = nullptr);

// Opens (creating an absent file, as the dialog always has), reads, parses or
// copies, and pads the image to a multiple of 4. The area must be zeroed.
bool LoadImageFile(FileSystem &files, const std::string &path, uint8_t *area, uint32_t &imageLength,
                   LoadFailure *failure = nullptr);

// The same on a file the caller has opened already; path gives its format.
bool LoadImageFile(File &file, const std::string &path, uint8_t *area, uint32_t &imageLength,
                   LoadFailure *failure = nullptr);

// "path: reason" or "path:line:column: reason", as compilers report, with
// the file layer's reason after a failed open or read.
std::string DescribeLoadFailure(const std::string &path, const LoadFailure &failure);
