// The chip's periodic timer: every period its handler runs on the firmware's
// thread (a signal), with the milliseconds elapsed. The native board runs the
// library code, not the chip's board support: the handler is the library's
// own (ZM740NET_TimeIsr), and a signal, delivered once, has no line to hold
// and nothing to acknowledge, unlike the board's tick (sim/models/TickModel).
#pragma once

#include <cstdint>

namespace sim {

using TickVector = void (*)(std::uint32_t elapsedMs);

// Call from the firmware's thread.
bool StartTickTimer(TickVector vector, std::uint32_t periodMs);
void StopTickTimer();

}  // namespace sim
