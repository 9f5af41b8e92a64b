// The chip's device models on their register pages: the plain port
// registers, the Ethernet MAC (with its PHY) and UART1, the board's tick on
// the external bus, and the log of the register writes they share. One set per process; a runner puts them behind
// the register trap (sim/native) or the emulated core's bus (sim/emu).
#pragma once

#include "MacModel.h"
#include "PlainRegisters.h"
#include "RegisterLog.h"
#include "SfrDevice.h"
#include "TickModel.h"
#include "UartModel.h"

#include <array>
#include <cstdint>

namespace sim {

// A model and the 4 KiB page it owns: of the register block, or of the
// board's window on the external bus.
struct RegisterPage {
  std::uint32_t address;
  SfrDevice *device;
};

struct DeviceModels {
  RegisterLog log;
  PlainRegisters ports{log};
  MacModel mac{log};
  UartModel uart{log};
  TickModel tick{log};

  // Each model on its page, where the chip's map puts the device: what the
  // trap or the bus attaches.
  std::array<RegisterPage, 4> Pages();
};

}  // namespace sim
