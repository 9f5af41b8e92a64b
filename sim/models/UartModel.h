// UART1 after the 16550 model: each byte written to the holding register goes
// to the terminal sink at once, and the line status then shows the
// transmitter busy for as long as the line takes to carry it: start, data,
// parity and stop bits at the rate the divisor latch sets, in the runner's
// time. Bytes typed at the terminal wait in the receive FIFO, shown by the
// line status's data-ready bit, read one at a time from the receive buffer
// register.
#pragma once

#include "RegisterLog.h"
#include "SfrDevice.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace sim {

class UartModel final : public SfrDevice {
 public:
  using Sink = void (*)(std::uint8_t byte, void *context);
  // Nanoseconds of the runner's time base; async-signal-safe (the native
  // board's register trap calls it from its fault handler).
  using Clock = std::uint64_t (*)(void *context);

  // The clock the baud generator divides: the chip's system clock.
  static constexpr std::uint64_t kSystemClockHz = 100000000;
  // The baud generator's clocks per bit: the divisor's unit.
  static constexpr std::uint64_t kClocksPerBit = 16;
  // A character that never ends: the divisor is 0 (as from reset until the
  // firmware sets it), which stops the baud generator, so a byte written
  // then never leaves the transmitter and the line stays busy for good.
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};

  explicit UartModel(RegisterLog &log) : log_(log) {}
  // Set before the firmware runs; called in the context of the writing code.
  void SetSink(Sink sink, void *context)
  {
    sink_ = sink;
    context_ = context;
  }
  // The runner's, set before the firmware runs; without one no time passes.
  // The line is free from then on: one clock's times mean nothing to another.
  void SetClock(Clock clock, void *context)
  {
    clock_ = clock;
    clockContext_ = context;
    lineFreeAt_ = 0;
  }
  // As the chip's reset leaves it: divisor 0, nothing received or going out.
  void Reset();
  // Whether the last byte is still being shifted out (or the empty status
  // is withheld).
  bool Busy() const;
  // A test's switch, any thread: while set, the line status never shows the
  // transmitter empty, as if the line never finished a character.
  void WithholdEmpty(bool withhold) { withheld_ = withhold; }
  // Nanoseconds one character takes with the line control and divisor
  // latch as they stand; kNever for a divisor of 0.
  std::uint64_t CharacterNs() const;
  // Any thread: bytes typed at the terminal, for the firmware to read.
  void Receive(const std::string &bytes);
  // Line status reads since start, busy or not.
  unsigned StatusReads() const { return statusReads_; }

  void BeforeRead(std::uint32_t address) override;
  void AfterRead(std::uint32_t) override {}
  void AfterWrite(std::uint32_t address) override;

 private:
  std::uint64_t Now() const { return clock_ != nullptr ? clock_(clockContext_) : 0; }

  RegisterLog &log_;
  Sink sink_ = nullptr;
  void *context_ = nullptr;
  Clock clock_ = nullptr;
  void *clockContext_ = nullptr;
  // The divisor latch (0 at reset: the baud generator stopped), and the
  // interrupt enable register at the latch's high byte.
  std::uint16_t divisor_ = 0;
  std::uint8_t interruptEnable_ = 0;
  // When the line has carried the last byte written; 0 before any.
  std::uint64_t lineFreeAt_ = 0;
  std::atomic<bool> withheld_{false};
  unsigned statusReads_ = 0;
  std::mutex receivedMutex_;
  std::deque<std::uint8_t> received_;
};

}  // namespace sim
