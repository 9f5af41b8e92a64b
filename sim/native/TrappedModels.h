// The native board's device models: the firmware in this process reaches
// them through the register trap. The firmware runs on the thread that
// calls StartTrappedModels.
#pragma once

#include "DeviceModels.h"

#include <cstdint>

namespace sim {

// UART1's time base here: the host's monotonic clock in nanoseconds
// (async-signal-safe, as the trap's fault handler needs).
std::uint64_t HostClockNs(void *);

// Maps the chip, puts the models on their pages and starts trapping register
// accesses; the same models each call, null when the chip's addresses cannot
// be mapped in this process.
DeviceModels *StartTrappedModels();

}  // namespace sim
