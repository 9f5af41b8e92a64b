#include "Pattern.h"

#include <string.h>

namespace {

struct PatternTable {
  UINT8 bytes[kPatternBytes];
  constexpr PatternTable() : bytes()
  {
    for (UINT32 i = 0; i < kPatternBytes; ++i) bytes[i] = static_cast<UINT8>(i % kPatternPeriod);
  }
};

constexpr PatternTable kTable;

}  // namespace

const UINT8 *PatternStart()
{
  return kTable.bytes;
}

const UINT8 *PatternAt(UINT32 stream)
{
  return kTable.bytes + stream % kPatternPeriod;
}

void PatternFill(UINT8 *out, UINT32 stream, UINT32 length)
{
  while (length != 0) {
    const UINT32 phase = stream % kPatternPeriod;
    const UINT32 piece = length < kPatternBytes - phase ? length : kPatternBytes - phase;
    memcpy(out, kTable.bytes + phase, piece);
    out += piece;
    stream += piece;
    length -= piece;
  }
}
