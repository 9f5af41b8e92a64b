// The sample firmware the board runs: the library over the MAC, events
// printed with printf (to UART1).
#pragma once

#include "BoardOptions.h"

namespace board {

void FirmwareStart(const BoardOptions &options);
// One pass of the firmware's main loop.
void FirmwarePass();

}  // namespace board
