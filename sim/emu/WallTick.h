// The board's tick (sim/models/TickModel) kept to wall-clock time: its 1 ms
// periods end as the wall's milliseconds pass; however many passed since
// the last look, the model sees one.
#pragma once

#include "Events.h"
#include "TickModel.h"

namespace emu {

class WallTick {
 public:
  using Clock = Events::Clock;
  static constexpr Clock::duration kPeriod = std::chrono::milliseconds(1);

  explicit WallTick(sim::TickModel &model) : model_(model) {}

  // The first period from the chip's start; the pending bit is the chip's
  // reset's to clear (sim::DeviceModels::ResetChip).
  void Start() { due_ = Clock::now() + kPeriod; }
  // Ends a period when one is due.
  void Look(Clock::time_point now)
  {
    if (now < due_) return;
    model_.PeriodEnded();
    due_ += kPeriod;
    if (due_ <= now) due_ = now + kPeriod;  // late: the missed periods count as one
  }
  // The FIQ line: high until the firmware acknowledges the tick.
  bool Requested() const { return model_.LineHigh(); }
  Clock::time_point Due() const { return due_; }

 private:
  sim::TickModel &model_;
  Clock::time_point due_;
};

}  // namespace emu
