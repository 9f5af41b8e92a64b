// Intel HEX text for tests, written by the kit's HEX writer (hexfile/HexWriter.h):
// records with correct checksums, CR LF ends unless a test asks for another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hexfile/HexWriter.h"

namespace hextext {

inline std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t> &data,
                          const char *lineEnd = "\r\n")
{
  std::string text;
  AppendHexRecord(text, type, address, data.data(), data.size(), lineEnd);
  return text;
}

inline std::string Data(uint16_t address, const std::vector<uint8_t> &data)
{
  return Record(kHexData, address, data);
}
inline std::string Segment(uint16_t segment)
{
  return Record(kHexExtendedSegment, 0, {uint8_t(segment >> 8), uint8_t(segment)});
}
inline std::string Linear(uint16_t upper)
{
  return Record(kHexExtendedLinear, 0, {uint8_t(upper >> 8), uint8_t(upper)});
}
inline std::string Eof()
{
  return Record(kHexEndOfFile, 0, {});
}

inline std::vector<uint8_t> Pattern(size_t count, uint8_t first = 1)
{
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

}  // namespace hextext
