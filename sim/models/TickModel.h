// The board's 1 ms tick on the external bus (firmware/chip/BoardRegisters.h):
// each period's end sets the pending bit, which holds FIQ until the firmware
// writes it back as 1. Whatever ends the periods (the emulator's wall clock)
// runs on the thread that carries the register accesses.
#pragma once

#include "RegisterLog.h"
#include "SfrDevice.h"

#include <cstdint>

namespace sim {

class TickModel final : public SfrDevice {
 public:
  explicit TickModel(RegisterLog &log) : log_(log) {}

  // As at power-on: nothing pending.
  void Reset();
  void PeriodEnded();
  // The FIQ line.
  bool LineHigh() const;

  void BeforeRead(std::uint32_t) override {}
  void AfterRead(std::uint32_t) override {}
  void AfterWrite(std::uint32_t address) override;

 private:
  // The status register reads what the model holds, between any two accesses.
  void Publish();

  RegisterLog &log_;
  std::uint32_t status_ = 0;
};

}  // namespace sim
