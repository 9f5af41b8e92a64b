#include "WireFaults.h"

namespace sim {

namespace {

constexpr auto kReorderHold = std::chrono::milliseconds(2);

// A generator of its own for each seed and direction: seed * 2 + direction
// wrapped, and seeds 2^63 apart drew the same faults.
std::mt19937_64 Generator(std::uint64_t seed, unsigned direction)
{
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32), direction};
  return std::mt19937_64(sequence);
}

}  // namespace

WireFaults::WireFaults(const WireSettings &settings, unsigned direction)
    : settings_(settings), random_(Generator(settings.seed, direction))
{
}

bool WireFaults::Picked(double percent)
{
  if (percent <= 0) return false;
  return std::uniform_real_distribution<double>(0, 100)(random_) < percent;
}

bool WireFaults::Lost()
{
  return Picked(settings_.lossPercent);
}

WireFaults::Clock::time_point WireFaults::Due(Clock::time_point now)
{
  const auto delay =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(settings_.delayMs));
  return now + delay + (Picked(settings_.reorderPercent) ? Clock::duration(kReorderHold) : Clock::duration::zero());
}

}  // namespace sim
