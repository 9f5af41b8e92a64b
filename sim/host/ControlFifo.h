// The board's control FIFO, read line by line in a thread of its own. Link
// commands go to the PHY model at once, "uart-withhold" and "uart-release"
// to UART1's model (its transmitter's empty status withheld from the
// firmware, or shown again); every other line is the firmware's,
// handed to the sink on this thread: the sink queues it for the firmware
// (the native main loop) or types it into UART1 (the emulated chip).
#pragma once

#include "MacModel.h"
#include "UartModel.h"

#include <string>
#include <thread>

namespace sim {

class ControlFifo {
 public:
  using LineSink = void (*)(const std::string &line, void *context);

  ControlFifo(MacModel &mac, UartModel &uart, const std::string &fifo, LineSink sink, void *context);
  ~ControlFifo();
  ControlFifo(const ControlFifo &) = delete;
  ControlFifo &operator=(const ControlFifo &) = delete;

 private:
  void Run();
  void Apply(const std::string &line);

  MacModel &mac_;
  UartModel &uart_;
  LineSink sink_;
  void *context_;
  int fifo_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace sim
