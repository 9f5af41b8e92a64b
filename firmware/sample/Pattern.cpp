#include "Pattern.h"

#include "lwipopts.h"

namespace {

// Every stream offset is taken from a word-aligned place in the table, so
// that its copy into a word-aligned buffer (a new segment, a zero-copy send
// buffer) runs a word at a time on both sides. As 251 is 3 modulo 4, phase p
// sits word-aligned at p + 251 * (p mod 4); the table runs on far enough
// that each such place still has kPatternBytes - p bytes.
constexpr UINT32 kWordBytes = 4;
constexpr UINT32 kTableBytes = kPatternBytes + (kWordBytes - 1) * kPatternPeriod;
static_assert(kPatternPeriod % kWordBytes == kWordBytes - 1, "each period further on is one byte back modulo 4");

struct PatternTable {
  alignas(4) UINT8 bytes[kTableBytes];
  constexpr PatternTable() : bytes()
  {
    for (UINT32 i = 0; i < kTableBytes; ++i) bytes[i] = static_cast<UINT8>(i % kPatternPeriod);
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
  const UINT32 phase = stream % kPatternPeriod;
  return kTable.bytes + phase + kPatternPeriod * (phase % kWordBytes);
}

void PatternFill(UINT8 *out, UINT32 stream, UINT32 length)
{
  while (length != 0) {
    const UINT8 *from = PatternAt(stream);
    const UINT32 left = static_cast<UINT32>(kTable.bytes + kTableBytes - from);
    const UINT32 piece = length < left ? length : left;
    MEMCPY(out, from, piece);
    out += piece;
    stream += piece;
    length -= piece;
  }
}
