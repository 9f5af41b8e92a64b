// The FIQ's 1 ms tick of wall-clock time: one request however many
// milliseconds passed since the last look, cleared when the FIQ is taken.
#pragma once

#include "Events.h"

namespace emu {

class WallTick {
 public:
  using Clock = Events::Clock;
  static constexpr Clock::duration kPeriod = std::chrono::milliseconds(1);

  void Start()
  {
    due_ = Clock::now() + kPeriod;
    requested_ = false;
  }
  // Raises the request when the tick is due.
  void Look(Clock::time_point now)
  {
    if (now < due_) return;
    requested_ = true;
    due_ += kPeriod;
    if (due_ <= now) due_ = now + kPeriod;  // late: the missed ticks count as one
  }
  bool Requested() const { return requested_; }
  void Taken() { requested_ = false; }
  Clock::time_point Due() const { return due_; }

 private:
  Clock::time_point due_;
  bool requested_ = false;
};

}  // namespace emu
