/*
 * Draws each frame's loss and arrival time from a generator seeded by run and direction.
 */
#include "WireFaults.h"

namespace sim {

namespace {

constexpr auto kReorderHold = std::chrono::milliseconds(2);

}  // namespace

// Seed 1 gives generators 2 and 3, seed 2 gives 4 and 5, so the directions differ.
WireFaults::WireFaults(const WireSettings &settings, unsigned direction)
    : settings_(settings), random_(settings.seed * 2 + direction)
{
}

bool WireFaults::Picked(double percent)
{
  // A zero rate consumes no random number.
  if (percent <= 0) return false;
  return std::uniform_real_distribution<double>(0, 100)(random_) < percent;
}

bool WireFaults::Lost()
{
  return Picked(settings_.lossPercent);
}

WireFaults::Clock::time_point WireFaults::Due(Clock::time_point now)
{
  const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(settings_.delayMs));
  return now + delay + (Picked(settings_.reorderPercent) ? Clock::duration(kReorderHold) : Clock::duration::zero());
}

}  // namespace sim
