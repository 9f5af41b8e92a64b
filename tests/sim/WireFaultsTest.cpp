// The wire's faults, drawn frame by frame as the TAP port draws them: Lost(),
// then Due() for a frame not lost.
#include "WireFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using sim::WireFaults;
using sim::WireSettings;
using Clock = WireFaults::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

WireSettings Wire(double loss, double reorder, double delayMs, std::uint64_t seed)
{
  WireSettings settings;
  settings.lossPercent = loss;
  settings.reorderPercent = reorder;
  settings.delayMs = delayMs;
  settings.seed = seed;
  return settings;
}

// Each frame's fate: 'L' lost, 'R' held past the wire's delay (reordered), '.' on time.
std::string Fates(const WireSettings &settings, unsigned direction, int frames)
{
  WireFaults faults(settings, direction);
  const auto delay =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(settings.delayMs));
  const Clock::time_point now = Clock::now();
  std::string fates;
  for (int i = 0; i < frames; ++i) {
    if (faults.Lost()) {
      fates += 'L';
      continue;
    }
    const Clock::duration late = faults.Due(now) - now;
    EXPECT_GE(late, delay) << "frame " << i << " due before the wire's delay";
    fates += late > delay ? 'R' : '.';
  }
  return fates;
}

constexpr std::uint64_t kHighBit = std::uint64_t{1} << 63;

const WireSettings kFaultyWires[] = {
    Wire(10, 0, 0, 1), Wire(0, 10, 0, 1), Wire(5, 5, 0, 42), Wire(2, 1, 3.5, 7), Wire(50, 50, 0, kHighBit + 9),
};

TEST(WireFaultsTest, SameSeedSameFates)
{
  for (const WireSettings &wire : kFaultyWires) {
    for (unsigned direction : {0u, 1u}) {
      const std::string first = Fates(wire, direction, 20000);
      EXPECT_EQ(first, Fates(wire, direction, 20000))
          << "loss " << wire.lossPercent << " reorder " << wire.reorderPercent << " seed " << wire.seed;
      // Some of each fate the settings allow: the comparison compared something.
      if (wire.lossPercent > 0) {
        EXPECT_NE(first.find('L'), std::string::npos);
      }
      if (wire.reorderPercent > 0) {
        EXPECT_NE(first.find('R'), std::string::npos);
      }
    }
  }
}

// Every seed and each direction its own faults, seeds 2^63 apart too.
TEST(WireFaultsTest, SeedsAndDirectionsDrawApart)
{
  const std::uint64_t seeds[] = {0, 1, 2, 3, 4, kHighBit, kHighBit + 1, kHighBit + 2, ~std::uint64_t{0}};
  std::set<std::string> seen;
  for (std::uint64_t seed : seeds) {
    for (unsigned direction : {0u, 1u}) {
      const std::string fates = Fates(Wire(50, 0, 0, seed), direction, 256);
      EXPECT_TRUE(seen.insert(fates).second)
          << "seed " << seed << " direction " << direction << " draws another's faults";
    }
  }
}

// The share of frames picked over many, against the binomial spread: within
// 4.5 standard deviations (a good generator is outside once in ~150000 runs,
// and a fixed seed is either in or out for good).
struct RateCase {
  double loss, reorder;
};

void ExpectShare(const char *what, int picked, int trials, double percent)
{
  const double p = percent / 100;
  const double mean = trials * p;
  const double bound = 4.5 * std::sqrt(trials * p * (1 - p)) + 1;
  EXPECT_NEAR(picked, mean, bound) << what << " at " << percent << "% of " << trials;
}

TEST(WireFaultsTest, RatesAsSet)
{
  const RateCase cases[] = {{10, 0}, {0, 10}, {1, 25}, {0.5, 0}, {0, 0.05}, {33.3, 66.6}, {99, 50}, {100, 0}, {0, 100}};
  constexpr int kFrames = 100000;
  for (const RateCase &c : cases) {
    for (std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{20240601}}) {
      const std::string fates = Fates(Wire(c.loss, c.reorder, 0, seed), 0, kFrames);
      const int lost = static_cast<int>(std::count(fates.begin(), fates.end(), 'L'));
      const int reordered = static_cast<int>(std::count(fates.begin(), fates.end(), 'R'));
      SCOPED_TRACE("loss " + std::to_string(c.loss) + " reorder " + std::to_string(c.reorder) + " seed " +
                   std::to_string(seed));
      ExpectShare("lost", lost, kFrames, c.loss);
      // Reordering is drawn for the frames the wire kept.
      ExpectShare("reordered", reordered, kFrames - lost, c.reorder);
    }
  }
}

TEST(WireFaultsTest, ZeroSettingsChangeNothing)
{
  for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}}) {
    const WireSettings wire = Wire(0, 0, 0, seed);
    EXPECT_FALSE(wire.Faulty());
    WireFaults faults(wire, 0);
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 10000; ++i) {
      ASSERT_FALSE(faults.Lost()) << "seed " << seed << " frame " << i;
      ASSERT_EQ(faults.Due(now), now) << "seed " << seed << " frame " << i;
    }
  }
  EXPECT_FALSE(WireSettings().Faulty());
  EXPECT_TRUE(Wire(0.01, 0, 0, 1).Faulty());
  EXPECT_TRUE(Wire(0, 0.01, 0, 1).Faulty());
  EXPECT_TRUE(Wire(0, 0, 0.01, 1).Faulty());
}

// A delay alone holds every frame by exactly that much and loses none.
TEST(WireFaultsTest, DelayAloneIsExact)
{
  const struct {
    double ms;
    Clock::duration expected;
  } cases[] = {{0.001, microseconds(1)},
               {0.5, microseconds(500)},
               {1, milliseconds(1)},
               {20, milliseconds(20)},
               {10000, milliseconds(10000)}};
  for (const auto &c : cases) {
    WireFaults faults(Wire(0, 0, c.ms, 5), 1);
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 1000; ++i) {
      ASSERT_FALSE(faults.Lost()) << c.ms << " ms";
      ASSERT_EQ(faults.Due(now) - now, c.expected) << c.ms << " ms, frame " << i;
    }
  }
}

// A frame picked for reordering arrives after frames sent a little after it
// (1 ms is eight full frames at 100 Mbit/s), yet it is not lost for long.
TEST(WireFaultsTest, ReorderedFrameComesAfterTheNextFew)
{
  for (double delayMs : {0.0, 5.0}) {
    WireFaults faults(Wire(0, 30, delayMs, 3), 0);
    const Clock::time_point start = Clock::now();
    std::vector<Clock::time_point> due;
    // One frame every 100 us, as a full wire carries them.
    for (int i = 0; i < 2000; ++i) due.push_back(faults.Due(start + microseconds(100) * i));
    int overtaken = 0;
    for (std::size_t i = 0; i + 10 < due.size(); ++i) {
      const Clock::time_point sent = start + microseconds(100) * static_cast<int>(i);
      const auto delay =
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(delayMs));
      if (due[i] == sent + delay) continue;
      ++overtaken;
      // The next frame on time arrives first.
      for (std::size_t j = i + 1; j < i + 10; ++j) {
        const Clock::time_point next = start + microseconds(100) * static_cast<int>(j);
        if (due[j] == next + delay) {
          EXPECT_LT(due[j], due[i]) << "frame " << j << " should overtake frame " << i;
          break;
        }
      }
      EXPECT_LE(due[i] - sent, delay + milliseconds(10)) << "frame " << i << " held too long";
    }
    EXPECT_GT(overtaken, 400) << delayMs << " ms";
  }
}

}  // namespace
