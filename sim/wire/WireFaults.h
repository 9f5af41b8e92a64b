// The faults of a lossy wire, decided frame by frame from a seeded generator
// per direction, so that a run with the same seed and traffic loses the same
// frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace sim {

struct WireSettings {
  double lossPercent = 0;
  double reorderPercent = 0;
  double delayMs = 0;
  std::uint64_t seed = 1;

  bool Faulty() const { return lossPercent > 0 || reorderPercent > 0 || delayMs > 0; }
};

class WireFaults {
 public:
  using Clock = std::chrono::steady_clock;

  // `direction` 0 or 1: each direction draws from its own generator.
  WireFaults(const WireSettings &settings, unsigned direction);

  // Whether the frame is lost; else when it is due at the far end. A frame
  // picked for reordering is held back a little longer, so that the frames
  // sent right after it arrive first.
  bool Lost();
  Clock::time_point Due(Clock::time_point now);

 private:
  bool Picked(double percent);

  WireSettings settings_;
  std::mt19937_64 random_;
};

}  // namespace sim
