// The board's tick as the firmware sees it through the bus: a period's end
// holds the line until RB_TICK_PENDING is written back as 1; reads and other
// bits leave it alone.
#include "BoardRegisters.h"
#include "ChipMemory.h"
#include "RegisterLog.h"
#include "TickModel.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kStatus = BA_TICK + TICK_STATUS;

// What a bus does for a store: the value lands in the register, then the device sees it.
void Store(sim::TickModel &tick, std::uint32_t value)
{
  *sim::ChipWord(kStatus) = value;
  tick.AfterWrite(kStatus);
}

std::uint32_t Load(sim::TickModel &tick)
{
  tick.BeforeRead(kStatus);
  const std::uint32_t value = *sim::ChipWord(kStatus);
  tick.AfterRead(kStatus);
  return value;
}

TEST(TickModel, HoldsTheLineUntilThePendingBitIsWrittenAsOne)
{
  ASSERT_TRUE(sim::MapChipMemory());
  enum Step { kPeriod, kRead, kWriteZero, kWriteOtherBits, kWriteAck, kWriteAll };
  const struct {
    Step step;
    bool line;
  } steps[] = {
      {kRead, false},     {kWriteAck, false}, {kPeriod, true},         {kRead, true},
      {kRead, true},      {kWriteZero, true}, {kWriteOtherBits, true}, {kPeriod, true},
      {kWriteAck, false}, {kRead, false},     {kPeriod, true},         {kWriteAll, false},
  };
  sim::RegisterLog log;
  sim::TickModel tick(log);
  tick.Reset();
  for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    switch (steps[i].step) {
      case kPeriod:
        tick.PeriodEnded();
        break;
      case kRead:
        Load(tick);
        break;
      case kWriteZero:
        Store(tick, 0);
        break;
      case kWriteOtherBits:
        Store(tick, static_cast<std::uint32_t>(~RB_TICK_PENDING));
        break;
      case kWriteAck:
        Store(tick, RB_TICK_PENDING);
        break;
      case kWriteAll:
        Store(tick, ~0u);
        break;
    }
    EXPECT_EQ(tick.LineHigh(), steps[i].line) << "step " << i;
    EXPECT_EQ(Load(tick), steps[i].line ? RB_TICK_PENDING : 0u) << "step " << i << ": the status register";
  }
}

}  // namespace
