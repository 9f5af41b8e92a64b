// The stacks' deepest use as the board reads it from RAM after a run: the
// map and paint a start-up leaves (firmware/chip/StackMap.h), words written
// over the paint at known depths.
#include "StackUse.h"

#include "ChipMap.h"
#include "ChipMemory.h"
#include "StackMap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint32_t kMap = emu::kRamBase + emu::kRamSize - STACK_MAP_BYTES;
// Reserves from the lowest stack up, as a linker script might lay them.
constexpr std::uint32_t kReserves[STACK_MODES] = {16, 16, 128, 384, 1840};

class StackUseTest : public testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(sim::MapChipMemory());
    std::memset(const_cast<std::uint8_t *>(sim::ChipBytes(emu::kRamBase)), 0, emu::kRamSize);
    std::uint32_t limit = kMap;
    for (std::uint32_t reserve : kReserves) limit -= reserve;
    Map(STACK_MAP_LIMIT_WORD) = limit;
    for (int stack = 0; stack < STACK_MODES; ++stack) {
      tops[stack] = (stack == 0 ? limit : tops[stack - 1]) + kReserves[stack];
      Map(STACK_MAP_TOP_WORD(stack)) = tops[stack];
    }
    Map(STACK_MAP_MAGIC_WORD) = STACK_MAP_MAGIC;
    for (std::uint32_t at = limit; at < kMap; at += 4) *sim::ChipWord(at) = STACK_PAINT;
  }

  static volatile std::uint32_t &Map(int word) { return *sim::ChipWord(kMap + 4u * word); }
  // A word pushed `depth` bytes below the stack's top.
  void Touch(int stack, std::uint32_t depth) { *sim::ChipWord(tops[stack] - depth) = 0; }

  std::uint32_t tops[STACK_MODES] = {};
};

TEST_F(StackUseTest, EachStackFromItsTopToItsLowestWordNotPainted)
{
  const struct {
    std::uint32_t depth[STACK_MODES];  // 0: untouched
    const char *expected;
  } cases[] = {
      {{0, 0, 0, 0, 0},
       "SVC 0 of 1840 bytes, IRQ 0 of 384 bytes, FIQ 0 of 128 bytes, ABT 0 of 16 bytes, UND 0 of 16 bytes"},
      {{4, 8, 32, 160, 976},
       "SVC 976 of 1840 bytes, IRQ 160 of 384 bytes, FIQ 32 of 128 bytes, ABT 8 of 16 bytes, UND 4 of 16 bytes"},
      // Each down to its limit: a stack used up shows its whole reserve.
      {{16, 16, 128, 384, 1840},
       "SVC 1840 of 1840 bytes, IRQ 384 of 384 bytes, FIQ 128 of 128 bytes, ABT 16 of 16 bytes, UND 16 of 16 bytes"},
  };
  for (const auto &c : cases) {
    SetUp();
    for (int stack = 0; stack < STACK_MODES; ++stack)
      if (c.depth[stack] != 0) Touch(stack, c.depth[stack]);
    EXPECT_EQ(emu::DescribeStackUse(emu::ReadStackUse()), c.expected);
  }
}

TEST_F(StackUseTest, PaintLeftAboveAWrittenWordStillCounts)
{
  Touch(STACK_SVC, 976);  // a deep call long ago, shallow ones since
  Touch(STACK_SVC, 8);
  EXPECT_EQ(emu::ReadStackUse().front().deepest, 976u);
}

TEST_F(StackUseTest, NoFiguresWithoutAMap)
{
  const struct {
    int word;
    std::uint32_t value;
  } spoilt[] = {
      {STACK_MAP_MAGIC_WORD, 0},
      {STACK_MAP_TOP_WORD(STACK_SVC), kMap - 8},  // does not end at the map
      {STACK_MAP_TOP_WORD(STACK_FIQ), 0},  // falls
      {STACK_MAP_LIMIT_WORD, emu::kRamBase - 4},  // below RAM
      {STACK_MAP_TOP_WORD(STACK_UND), 0x0081F6A2},  // not a word's address
  };
  for (const auto &s : spoilt) {
    SetUp();
    Map(s.word) = s.value;
    EXPECT_TRUE(emu::ReadStackUse().empty()) << "map word " << s.word;
  }
}

}  // namespace
