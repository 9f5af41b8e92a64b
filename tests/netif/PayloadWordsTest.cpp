// The interface layer's payload copy and checksum against plain references:
// every start alignment of both sides, short lengths byte by byte and long
// ones. Runs on the host (the C path) and as target code (the ARM-state
// bulk loops).
#include "lwip/arch.h"
#include "lwipopts.h"

#include <gtest/gtest.h>
#include <string.h>

// lwIP's own algorithm, built beside the layer's (lwipopts.h) for this comparison.
extern "C" u16_t lwip_standard_chksum(const void *dataptr, int len);

namespace {

constexpr UINT32 kGuard = 8;
constexpr UINT32 kShortest = 0;
constexpr UINT32 kLongestShort = 70;
// A full segment, a longest frame, and one of several blocks with an odd end.
constexpr UINT32 kLongLengths[] = {1460, 1514, 4099};
constexpr UINT32 kLongest = 4099;
constexpr UINT8 kUntouched = 0xA5;

alignas(4) UINT8 Source[kLongest + 2 * kGuard];
alignas(4) UINT8 Destination[kLongest + 2 * kGuard];

// xorshift32: the same bytes on the host and on the target.
UINT32 NextRandom(UINT32 &state)
{
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

void FillRandom(UINT8 *bytes, UINT32 length, UINT32 seed)
{
  UINT32 state = seed;
  for (UINT32 i = 0; i < length; ++i) bytes[i] = static_cast<UINT8>(NextRandom(state) >> 24);
}

// Copies with every alignment pair and checks the bytes copied and the
// guards on both sides of the destination.
void CheckCopies(UINT32 length)
{
  for (UINT32 from = 0; from < 4; ++from) {
    for (UINT32 to = 0; to < 4; ++to) {
      SCOPED_TRACE(from * 4 + to);
      FillRandom(Source, sizeof Source, length * 16 + from * 4 + to + 1);
      memset(Destination, kUntouched, sizeof Destination);
      UINT8 *const at = Destination + kGuard + to;
      const UINT8 *const data = Source + kGuard + from;
      ZM740NetifCopy(at, data, length);
      UINT32 wrong = 0;
      for (UINT32 i = 0; i < length; ++i) wrong += at[i] != data[i];
      EXPECT_EQ(wrong, 0u);
      UINT32 touched = 0;
      for (UINT8 *b = Destination; b < at; ++b) touched += *b != kUntouched;
      for (UINT8 *b = at + length; b < Destination + sizeof Destination; ++b) touched += *b != kUntouched;
      EXPECT_EQ(touched, 0u);
    }
  }
}

// The layer's sum against lwIP's at starts 0-3 past a word boundary.
void CheckSums(UINT32 length, UINT32 seed)
{
  FillRandom(Source, sizeof Source, seed);
  for (UINT32 from = 0; from < 4; ++from) {
    SCOPED_TRACE(from);
    const UINT8 *const data = Source + kGuard + from;
    EXPECT_EQ(ZM740NetifChecksum(data, static_cast<int>(length)), lwip_standard_chksum(data, static_cast<int>(length)));
  }
}

TEST(PayloadCopy, EveryAlignmentAndShortLength)
{
  for (UINT32 length = kShortest; length <= kLongestShort; ++length) {
    SCOPED_TRACE(length);
    CheckCopies(length);
  }
}

TEST(PayloadCopy, LongLengths)
{
  for (UINT32 length : kLongLengths) {
    SCOPED_TRACE(length);
    CheckCopies(length);
  }
}

// Copies that end on the last byte of a source object whose size is no
// multiple of 4: nothing past it is read (a sanitized build sees any read).
TEST(PayloadCopy, ReadsNothingPastTheSource)
{
  alignas(4) static UINT8 shortSource[4 * 10 + 1];
  FillRandom(shortSource, sizeof shortSource, 99);
  for (UINT32 from = 1; from < 4; ++from) {
    for (UINT32 to = 0; to < 4; ++to) {
      SCOPED_TRACE(from * 4 + to);
      const UINT32 length = sizeof shortSource - from;
      ZM740NetifCopy(Destination + to, shortSource + from, length);
      EXPECT_EQ(memcmp(Destination + to, shortSource + from, length), 0);
    }
  }
}

TEST(PayloadChecksum, MatchesLwipOnRandomData)
{
  for (UINT32 length = kShortest; length <= kLongestShort; ++length) {
    SCOPED_TRACE(length);
    CheckSums(length, length + 1);
  }
  for (UINT32 length : kLongLengths) {
    SCOPED_TRACE(length);
    for (UINT32 seed = 1; seed <= 8; ++seed) CheckSums(length, seed * 7919);
  }
}

// All ones carries out of every add; all zeros is the one sum of 0; lone
// 0xFF bytes at odd places exercise the byte swap of an odd start.
TEST(PayloadChecksum, MatchesLwipOnCarriesAndZeros)
{
  const UINT8 fills[] = {0x00, 0xFF, 0x80, 0x01};
  for (UINT8 fill : fills) {
    SCOPED_TRACE(static_cast<int>(fill));
    memset(Source, fill, sizeof Source);
    for (UINT32 length : {UINT32(1), UINT32(2), UINT32(3), UINT32(33), UINT32(64), kLongest}) {
      for (UINT32 from = 0; from < 4; ++from) {
        const UINT8 *const data = Source + kGuard + from;
        EXPECT_EQ(ZM740NetifChecksum(data, static_cast<int>(length)),
                  lwip_standard_chksum(data, static_cast<int>(length)));
      }
    }
  }
  memset(Source, 0, sizeof Source);
  for (UINT32 i = 1; i < sizeof Source; i += 7) Source[i] = 0xFF;
  CheckSums(kLongest, 0);
  // Ten words of ones, then 2: the halves of the wide sum carry when added.
  for (UINT32 from = 0; from < 4; ++from) {
    UINT8 *const data = Source + kGuard + from;
    memset(data, 0xFF, 40);
    const UINT8 two[] = {2, 0, 0, 0};
    memcpy(data + 40, two, sizeof two);
    EXPECT_EQ(ZM740NetifChecksum(data, 44), lwip_standard_chksum(data, 44));
  }
  memset(Source, 0, sizeof Source);
  EXPECT_EQ(ZM740NetifChecksum(Source + 1, 100), 0);
}

// RFC 1071's example: the bytes 00 01 f2 03 f4 f5 f6 f7 sum to ddf2 (in
// network order), wherever they start.
TEST(PayloadChecksum, KnownSum)
{
  const UINT8 bytes[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  for (UINT32 from = 0; from < 4; ++from) {
    SCOPED_TRACE(from);
    memcpy(Source + from, bytes, sizeof bytes);
    const UINT16 sum = ZM740NetifChecksum(Source + from, sizeof bytes);
    UINT8 inMemory[2];
    memcpy(inMemory, &sum, sizeof inMemory);
    EXPECT_EQ(inMemory[0], 0xDD);
    EXPECT_EQ(inMemory[1], 0xF2);
  }
}

TEST(PayloadChecksum, NothingForNoOrNegativeLength)
{
  memset(Source, 0xFF, sizeof Source);
  EXPECT_EQ(ZM740NetifChecksum(Source, 0), 0);
  EXPECT_EQ(ZM740NetifChecksum(Source + 1, 0), 0);
  EXPECT_EQ(ZM740NetifChecksum(Source, -4), 0);
}

}  // namespace
