// The chip's periodic timer: every period its handler runs on the firmware's
// thread (a signal), with the milliseconds elapsed.
#pragma once

#include <cstdint>

namespace sim {

using TickVector = void (*)(std::uint32_t elapsedMs);

// Call from the firmware's thread.
bool StartTickTimer(TickVector vector, std::uint32_t periodMs);
void StopTickTimer();

}  // namespace sim
