#include "FlashController.h"

#include <algorithm>
#include <iterator>

namespace sim {

static_assert(NorFlash::kSectorBytes == FLASHCTL_SECTOR_BYTES, "the controller erases the array's sectors");

void FlashController::Reset()
{
  dead_ = false;
  busyUntil_ = 0;
  address_ = count_ = 0;
  error_ = false;
  std::fill(std::begin(buffer_), std::end(buffer_), 0);
}

std::uint32_t FlashController::Read(std::uint32_t offset)
{
  if (dead_) return 0;
  switch (offset) {
    case kAddress:
      return address_;
    case kCount:
      return count_;
    case kStatus:
      return (Busy() ? kBusy : 0) | (error_ ? kError : 0);
    default:
      if (offset >= kBuffer && offset < kBuffer + 4 * kBufferWords) return buffer_[(offset - kBuffer) / 4];
      return 0;
  }
}

void FlashController::Write(std::uint32_t offset, std::uint32_t value)
{
  if (dead_) return;
  if (Busy()) {
    error_ = true;
    return;
  }
  switch (offset) {
    case kAddress:
      address_ = value;
      return;
    case kCount:
      count_ = value;
      return;
    case kCommand:
      error_ = !Start(value);
      return;
    default:
      if (offset >= kBuffer && offset < kBuffer + 4 * kBufferWords) buffer_[(offset - kBuffer) / 4] = value;
      return;
  }
}

bool FlashController::Valid(std::uint32_t command) const
{
  if (address_ >= NorFlash::kBytes) return false;
  if (command == kEraseCommand) return true;
  return command == kProgramCommand && address_ % 4 == 0 && count_ >= 1 && count_ <= kBufferWords &&
         count_ <= (NorFlash::kBytes - address_) / 4;
}

bool FlashController::Start(std::uint32_t command)
{
  if (!Valid(command)) return false;
  const bool erase = command == kEraseCommand;
  const std::uint32_t sector = address_ & ~(NorFlash::kSectorBytes - 1);
  ++operations_;
  if (operations_ == cutAt_) {
    if (erase)
      flash_.EraseCut(sector, operations_);
    else
      flash_.ProgramCut(address_, buffer_, count_, operations_);
    dead_ = true;
    if (fails_ != nullptr) fails_(failsContext_);
    return true;
  }
  if (erase)
    flash_.Erase(sector);
  else
    flash_.Program(address_, buffer_, count_);
  busyUntil_ = Now() + (erase ? kEraseCycles : kProgramCyclesPerWord * count_);
  return true;
}

}  // namespace sim
