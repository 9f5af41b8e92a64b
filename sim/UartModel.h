// UART1 after the 16550 model: the transmitter is always ready, and each byte
// written to the holding register goes to the terminal sink at once.
#pragma once

#include "RegisterLog.h"
#include "SfrTrap.h"

namespace sim {

class UartModel final : public SfrDevice {
public:
  using Sink = void (*)(std::uint8_t byte, void *context);

  explicit UartModel(RegisterLog &log) : log_(log) {}
  // Set before the firmware runs; called in the context of the writing code.
  void SetSink(Sink sink, void *context) { sink_ = sink; context_ = context; }

  void BeforeRead(std::uint32_t address) override;
  void AfterRead(std::uint32_t) override {}
  void AfterWrite(std::uint32_t address) override;

private:
  RegisterLog &log_;
  Sink sink_ = nullptr;
  void *context_ = nullptr;
};

}  // namespace sim
