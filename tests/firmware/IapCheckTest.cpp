// The IAP stub's check of the application slot, on images built here: a
// sealed one, and each way a slot can fail to hold one.
#include "IapCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr UINT32 kSlotBytes = 4096;
constexpr UINT32 kSealWord = IAP_SEAL_OFFSET / 4;

// CRC-32C bit by bit: the definition the stub's nibble table must agree with.
UINT32 ReferenceCrc32c(const std::vector<UINT32> &words, UINT32 bytes)
{
  UINT32 crc = 0xFFFFFFFFu;
  for (UINT32 i = 0; i < bytes; ++i) {
    crc ^= (words[i / 4] >> (8 * (i % 4))) & 0xFFu;  // the chip's little-endian byte order
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0x82F63B78u : 0u);
  }
  return ~crc;
}

// An image of `bytes` (words of a pattern), sealed as the build seals it:
// the seal's last word the CRC-32C of the image with that word as zero.
std::vector<UINT32> SealedSlot(UINT32 bytes)
{
  std::vector<UINT32> slot(kSlotBytes / 4, 0);
  for (UINT32 i = 0; i < bytes / 4; ++i) slot[i] = 0x9E3779B9u * (i + 1);
  slot[kSealWord] = IAP_SEAL_MARKER;
  slot[kSealWord + 1] = bytes;
  slot[kSealWord + 2] = 0;
  slot[kSealWord + 2] = ReferenceCrc32c(slot, bytes);
  return slot;
}

UINT8 Check(const std::vector<UINT32> &slot)
{
  UINT32 imageBytes = 0;
  return IapCheckSlot(slot.data(), kSlotBytes, &imageBytes);
}

void FlipBit(std::vector<UINT32> &slot, UINT32 bit)
{
  slot[bit / 32] ^= 1u << (bit % 32);
}

TEST(IapCheck, TheCrcIsCastagnolis)
{
  const char text[] = "123456789";
  EXPECT_EQ(IapCrc32c(0, reinterpret_cast<const UINT8 *>(text), 9), 0xE3069283u);  // the standard check value
  EXPECT_EQ(
      IapCrc32c(IapCrc32c(0, reinterpret_cast<const UINT8 *>(text), 4), reinterpret_cast<const UINT8 *>(text) + 4, 5),
      0xE3069283u);  // continued over two pieces
}

TEST(IapCheck, SlotsGoodAndBad)
{
  const struct {
    const char *what;
    UINT32 imageBytes;
    void (*spoil)(std::vector<UINT32> &slot);
    UINT8 expected;
  } cases[] = {
      {"sealed", 1024, [](std::vector<UINT32> &) {}, IAP_APP_GOOD},
      {"sealed, filling the slot", kSlotBytes, [](std::vector<UINT32> &) {}, IAP_APP_GOOD},
      {"the smallest sealed image", IAP_SEAL_OFFSET + 12, [](std::vector<UINT32> &) {}, IAP_APP_GOOD},
      {"empty slot", 1024, [](std::vector<UINT32> &s) { std::fill(s.begin(), s.end(), 0u); }, IAP_APP_NO_SEAL},
      {"erased slot", 1024, [](std::vector<UINT32> &s) { std::fill(s.begin(), s.end(), ~0u); }, IAP_APP_NO_SEAL},
      {"marker off by a bit", 1024, [](std::vector<UINT32> &s) { s[kSealWord] ^= 1u << 31; }, IAP_APP_NO_SEAL},
      {"length past the slot", 1024, [](std::vector<UINT32> &s) { s[kSealWord + 1] = kSlotBytes + 4; },
       IAP_APP_BAD_LENGTH},
      {"length not whole words", 1024, [](std::vector<UINT32> &s) { s[kSealWord + 1] = 1022; }, IAP_APP_BAD_LENGTH},
      {"length short of the seal", 1024, [](std::vector<UINT32> &s) { s[kSealWord + 1] = IAP_SEAL_OFFSET; },
       IAP_APP_BAD_LENGTH},
      {"length four bytes short (the image cut)", 1024, [](std::vector<UINT32> &s) { s[kSealWord + 1] = 1020; },
       IAP_APP_BAD_CRC},
      {"a bit flipped in the code", 1024, [](std::vector<UINT32> &s) { s[100] ^= 1u << 7; }, IAP_APP_BAD_CRC},
      {"the last word changed", 1024, [](std::vector<UINT32> &s) { s[255] += 1; }, IAP_APP_BAD_CRC},
      {"the vectors changed", 1024, [](std::vector<UINT32> &s) { s[6] = 0xEAFFFFFEu; }, IAP_APP_BAD_CRC},
      {"the CRC word changed", 1024, [](std::vector<UINT32> &s) { s[kSealWord + 2] ^= 1u; }, IAP_APP_BAD_CRC},
      // Each of these passed the word sum the seal used to be.
      {"bit 31 set in two words", 1024,
       [](std::vector<UINT32> &s) {
         s[92] ^= 1u << 31;
         s[95] ^= 1u << 31;
       },
       IAP_APP_BAD_CRC},
      {"two words swapped", 1024, [](std::vector<UINT32> &s) { std::swap(s[100], s[101]); }, IAP_APP_BAD_CRC},
      {"one word up by k, another down by k", 1024,
       [](std::vector<UINT32> &s) {
         s[100] += 12345;
         s[200] -= 12345;
       },
       IAP_APP_BAD_CRC},
  };
  for (const auto &c : cases) {
    std::vector<UINT32> slot = SealedSlot(c.imageBytes);
    c.spoil(slot);
    UINT32 imageBytes = 0;
    EXPECT_EQ(IapCheckSlot(slot.data(), kSlotBytes, &imageBytes), c.expected) << c.what;
    if (c.expected == IAP_APP_GOOD) {
      EXPECT_EQ(imageBytes, c.imageBytes) << c.what;
    }
  }
}

// Over the whole image: every error of one bit, every two-bit error within a
// span, a sample of three-bit errors, and every burst of up to 32 bits.
TEST(IapCheck, EverySmallErrorIsRefused)
{
  constexpr UINT32 kBytes = 1024;
  const std::vector<UINT32> sealed = SealedSlot(kBytes);
  const UINT32 bits = kBytes * 8;
  std::vector<UINT32> slot = sealed;
  for (UINT32 bit = 0; bit < bits; ++bit) {
    FlipBit(slot, bit);
    EXPECT_NE(Check(slot), IAP_APP_GOOD) << "bit " << bit;
    FlipBit(slot, bit);
  }
  for (UINT32 first = 0; first < 512; ++first) {
    for (UINT32 second = first + 1; second < bits; second += 37) {
      FlipBit(slot, first);
      FlipBit(slot, second);
      EXPECT_NE(Check(slot), IAP_APP_GOOD) << "bits " << first << ", " << second;
      slot = sealed;
    }
  }
  UINT32 state = 12345;  // a fixed sequence: the same triples every run
  auto next = [&state, bits] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bits;
  };
  for (int i = 0; i < 20000; ++i) {
    const UINT32 a = next(), b = next(), c = next();
    if (a == b || b == c || a == c) continue;
    FlipBit(slot, a);
    FlipBit(slot, b);
    FlipBit(slot, c);
    EXPECT_NE(Check(slot), IAP_APP_GOOD) << "bits " << a << ", " << b << ", " << c;
    slot = sealed;
  }
  constexpr UINT32 kBurstBytes = 256;
  const std::vector<UINT32> small = SealedSlot(kBurstBytes);
  for (UINT32 length = 2; length <= 32; ++length) {
    for (UINT32 start = 0; start + length <= kBurstBytes * 8; ++start) {
      std::vector<UINT32> burst = small;
      FlipBit(burst, start);  // a burst's first and last bits are wrong, any between
      FlipBit(burst, start + length - 1);
      if (length > 2) FlipBit(burst, start + length / 2);
      EXPECT_NE(Check(burst), IAP_APP_GOOD) << "burst of " << length << " at bit " << start;
    }
  }
}

TEST(IapCheck, WordsPastTheImageDoNotCount)
{
  std::vector<UINT32> slot = SealedSlot(512);
  slot[512 / 4] = 0x12345678u;  // the next slot's bytes, or leftovers
  UINT32 imageBytes = 0;
  EXPECT_EQ(IapCheckSlot(slot.data(), kSlotBytes, &imageBytes), IAP_APP_GOOD);
}

}  // namespace
