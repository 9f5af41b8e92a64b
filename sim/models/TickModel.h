// The board's 1 ms tick on the external bus (firmware/chip/BoardRegisters.h):
// each period's end sets the pending bit, which holds FIQ until the firmware
// writes it back as 1. Whatever ends the periods (the emulator's wall clock)
// runs on the thread that carries the bus accesses.
#pragma once

#include "BusDevice.h"

#include <cstdint>

namespace sim {

class TickModel final : public BusDevice {
 public:
  // As at power-on and after the chip's reset: nothing pending.
  void Reset();
  void PeriodEnded();
  // The FIQ line.
  bool LineHigh() const;

  std::uint32_t Read(std::uint32_t offset) override;
  void Write(std::uint32_t offset, std::uint32_t value) override;

 private:
  std::uint32_t status_ = 0;
};

}  // namespace sim
