#include "TickModel.h"

#include "BoardRegisters.h"
#include "ChipMemory.h"

namespace sim {

namespace {

constexpr std::uint32_t kStatus = BA_TICK + TICK_STATUS;
constexpr std::uint32_t kWriteOneToClear = RB_TICK_PENDING;

}  // namespace

void TickModel::Reset()
{
  status_ = 0;
  Publish();
}

void TickModel::PeriodEnded()
{
  status_ |= RB_TICK_PENDING;
  Publish();
}

bool TickModel::LineHigh() const
{
  return (status_ & RB_TICK_PENDING) != 0;
}

void TickModel::AfterWrite(std::uint32_t address)
{
  const std::uint32_t word = address & ~3u;
  const std::uint32_t value = *ChipWord(word);
  log_.Add(word, value);
  if (word != kStatus) return;
  status_ &= ~(value & kWriteOneToClear);
  Publish();
}

void TickModel::Publish()
{
  *ChipWord(kStatus) = status_;
}

}  // namespace sim
