// The chip's device models on their register pages: the plain port
// registers, the Ethernet MAC (with its PHY) and UART1, and the log of the
// register writes they share. One set per process; a runner puts them behind
// the register trap (sim/native) or the emulated core's bus (sim/emu).
#pragma once

#include "MacModel.h"
#include "PlainRegisters.h"
#include "RegisterLog.h"
#include "UartModel.h"

namespace sim {

struct DeviceModels {
  RegisterLog log;
  PlainRegisters ports{log};
  MacModel mac{log};
  UartModel uart{log};
};

}  // namespace sim
