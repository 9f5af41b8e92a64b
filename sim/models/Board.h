// The virtual board: chip memory, the register devices on their pages, the
// register write log. One per process; the firmware runs on the thread that
// calls Start.
#pragma once

#include "MacModel.h"
#include "PlainRegisters.h"
#include "RegisterLog.h"
#include "UartModel.h"

namespace sim {

struct Board {
  RegisterLog log;
  PlainRegisters ports{log};
  MacModel mac{log};
  UartModel uart{log};
};

// Maps the chip and starts trapping register accesses; null when the chip's
// addresses cannot be mapped in this process.
Board *StartBoard();

}  // namespace sim
