// UART1 after the 16550 model: each byte written to the holding register goes
// to the terminal sink at once, and the line status then shows the
// transmitter busy for a few reads, as while the byte is shifted out. Bytes
// typed at the terminal wait in the receive FIFO, shown by the line status's
// data-ready bit, read one at a time from the receive buffer register.
#pragma once

#include "RegisterLog.h"
#include "SfrDevice.h"

#include <deque>
#include <mutex>
#include <string>

namespace sim {

class UartModel final : public SfrDevice {
 public:
  using Sink = void (*)(std::uint8_t byte, void *context);

  // Line status reads that find the transmitter busy after each byte.
  static constexpr unsigned kBusyReads = 3;

  explicit UartModel(RegisterLog &log) : log_(log) {}
  // Set before the firmware runs; called in the context of the writing code.
  void SetSink(Sink sink, void *context)
  {
    sink_ = sink;
    context_ = context;
  }
  // Whether the last byte is still being shifted out.
  bool Busy() const { return busyReads_ != 0; }
  // Any thread: bytes typed at the terminal, for the firmware to read.
  void Receive(const std::string &bytes);
  // Line status reads since start, busy or not.
  unsigned StatusReads() const { return statusReads_; }

  void BeforeRead(std::uint32_t address) override;
  void AfterRead(std::uint32_t) override {}
  void AfterWrite(std::uint32_t address) override;

 private:
  RegisterLog &log_;
  Sink sink_ = nullptr;
  void *context_ = nullptr;
  unsigned busyReads_ = 0;
  unsigned statusReads_ = 0;
  std::mutex receivedMutex_;
  std::deque<std::uint8_t> received_;
};

}  // namespace sim
