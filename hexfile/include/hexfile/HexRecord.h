// What the HEX parser and the writer beside it share: an Intel HEX record's
// types and its longest data.
#pragma once

#include <cstddef>
#include <cstdint>

enum HexRecordType : uint8_t {
  kHexData = 0x00,
  kHexEndOfFile = 0x01,
  kHexExtendedSegment = 0x02,  // bits 4-19 of the address
  kHexStartSegment = 0x03,
  kHexExtendedLinear = 0x04,  // bits 16-31 of the address
  kHexStartLinear = 0x05,
};

// A record's length field is one byte.
constexpr size_t kHexLongestData = 255;
