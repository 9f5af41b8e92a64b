// The IAP stub's check of the application slot, on images built here: a
// sealed one, and each way a slot can fail to hold one.
#include "IapCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT32 kSlotBytes = 4096;
constexpr UINT32 kSealWord = IAP_SEAL_OFFSET / 4;

// An image of `bytes` (words of a pattern), sealed as the build seals it:
// the balance word makes the words sum to zero.
std::vector<UINT32> SealedSlot(UINT32 bytes)
{
  std::vector<UINT32> slot(kSlotBytes / 4, 0);
  for (UINT32 i = 0; i < bytes / 4; ++i) slot[i] = 0x9E3779B9u * (i + 1);
  slot[kSealWord] = IAP_SEAL_MARKER;
  slot[kSealWord + 1] = bytes;
  slot[kSealWord + 2] = 0;
  UINT32 sum = 0;
  for (UINT32 i = 0; i < bytes / 4; ++i) sum += slot[i];
  slot[kSealWord + 2] = 0u - sum;
  return slot;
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
      {"a bit flipped in the code", 1024, [](std::vector<UINT32> &s) { s[100] ^= 1u << 7; }, IAP_APP_BAD_SUM},
      {"the last word changed", 1024, [](std::vector<UINT32> &s) { s[255] += 1; }, IAP_APP_BAD_SUM},
      {"the vectors changed", 1024, [](std::vector<UINT32> &s) { s[6] = 0xEAFFFFFEu; }, IAP_APP_BAD_SUM},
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

TEST(IapCheck, WordsPastTheImageDoNotCount)
{
  std::vector<UINT32> slot = SealedSlot(512);
  slot[512 / 4] = 0x12345678u;  // the next slot's bytes, or leftovers
  UINT32 imageBytes = 0;
  EXPECT_EQ(IapCheckSlot(slot.data(), kSlotBytes, &imageBytes), IAP_APP_GOOD);
}

}  // namespace
