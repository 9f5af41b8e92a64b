#include "TickModel.h"

#include "BoardRegisters.h"

namespace sim {

namespace {

constexpr std::uint32_t kWriteOneToClear = RB_TICK_PENDING;

}  // namespace

void TickModel::Reset()
{
  status_ = 0;
}

void TickModel::PeriodEnded()
{
  status_ |= RB_TICK_PENDING;
}

bool TickModel::LineHigh() const
{
  return (status_ & RB_TICK_PENDING) != 0;
}

std::uint32_t TickModel::Read(std::uint32_t offset)
{
  return offset == TICK_STATUS ? status_ : 0;
}

void TickModel::Write(std::uint32_t offset, std::uint32_t value)
{
  if (offset == TICK_STATUS) status_ &= ~(value & kWriteOneToClear);
}

}  // namespace sim
