// The board's tick as the firmware sees it through the bus: a period's end
// holds the line until RB_TICK_PENDING is written back as 1; reads and other
// bits leave it alone; the chip's reset drops it.
#include "BoardRegisters.h"
#include "ChipMemory.h"
#include "DeviceModels.h"
#include "TickModel.h"

#include <gtest/gtest.h>

namespace {

TEST(TickModel, HoldsTheLineUntilThePendingBitIsWrittenAsOne)
{
  enum Step { kPeriod, kRead, kWriteZero, kWriteOtherBits, kWriteAck, kWriteAll };
  const struct {
    Step step;
    bool line;
  } steps[] = {
      {kRead, false},     {kWriteAck, false}, {kPeriod, true},         {kRead, true},
      {kRead, true},      {kWriteZero, true}, {kWriteOtherBits, true}, {kPeriod, true},
      {kWriteAck, false}, {kRead, false},     {kPeriod, true},         {kWriteAll, false},
  };
  sim::TickModel tick;
  tick.Reset();
  for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    switch (steps[i].step) {
      case kPeriod:
        tick.PeriodEnded();
        break;
      case kRead:
        tick.Read(TICK_STATUS);
        break;
      case kWriteZero:
        tick.Write(TICK_STATUS, 0);
        break;
      case kWriteOtherBits:
        tick.Write(TICK_STATUS, static_cast<std::uint32_t>(~RB_TICK_PENDING));
        break;
      case kWriteAck:
        tick.Write(TICK_STATUS, RB_TICK_PENDING);
        break;
      case kWriteAll:
        tick.Write(TICK_STATUS, ~0u);
        break;
    }
    EXPECT_EQ(tick.LineHigh(), steps[i].line) << "step " << i;
    EXPECT_EQ(tick.Read(TICK_STATUS), steps[i].line ? RB_TICK_PENDING : 0u) << "step " << i << ": the status register";
  }
}

// A tick pending when the chip is reset holds no FIQ for the chip that starts again.
TEST(TickModel, TheChipsResetDropsAPendingTick)
{
  ASSERT_TRUE(sim::MapChipMemory());
  sim::DeviceModels models;
  models.tick.PeriodEnded();
  ASSERT_TRUE(models.tick.LineHigh());
  models.ResetChip();
  EXPECT_FALSE(models.tick.LineHigh());
  EXPECT_EQ(models.tick.Read(TICK_STATUS), 0u);
}

}  // namespace
