// zm740-board without --image: firmware compiled into this program, on the
// virtual board: its register accesses trapped and seen by the device models,
// its interrupts signals that preempt it anywhere, UART1 on standard output,
// the MAC on a TAP device; until SIGTERM or SIGINT, or a control line that
// asks the board to stop. The control FIFO's firmware lines run on the
// firmware's own thread, between passes of its main loop.
#pragma once

#include "EthernetIrq.h"
#include "HostSettings.h"
#include "TickTimer.h"

#include <functional>
#include <string>

namespace sim {

// The firmware's part: its interrupt handlers and its main loop in pieces,
// each called on the firmware's thread.
struct NativeFirmware {
  IrqVector ethernetIrq;  // runs while the MAC's line is high
  TickVector tick;  // every tick of the chip's timer
  // Once, with the interrupts connected: brings the firmware up.
  std::function<void()> start;
  // One pass of its main loop: whether work is left.
  std::function<bool()> pass;
  // A control line that is not the PHY's: false when it asks the board to stop.
  std::function<bool(const std::string &line)> command;
  // At the stop: lets the firmware settle, calling `pause` between passes.
  std::function<void(void (*pause)())> finish;
};

struct NativeBoardSettings {
  HostSettings host;
  NativeFirmware firmware;
};

// The process's exit status: 0 after a stop, else non-zero with the reason
// on standard error.
int RunNativeBoard(const NativeBoardSettings &settings);

}  // namespace sim
