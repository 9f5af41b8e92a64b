// What other threads tell the emulator thread: a word of event bits, set
// from any thread or a signal handler, and the emulator's sleep while the
// chip waits for an interrupt.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace emu {

enum EventBit : std::uint32_t {
  kEthernetLine = 1u << 0,  // the MAC's line may be high: look at it
  kStopRequest = 1u << 1,  // end the run at the next block
};

class Events {
 public:
  using Clock = std::chrono::steady_clock;

  std::uint32_t Peek() const { return word_.load(std::memory_order_relaxed); }
  // Any thread; wakes a sleeping emulator.
  void Post(std::uint32_t bits);
  // Async-signal-safe: the sleeper sees it by its deadline at the latest.
  void PostFromSignal(std::uint32_t bits) { word_.fetch_or(bits); }
  // Clears `bits`, returning whether any of them was set.
  bool Take(std::uint32_t bits) { return (word_.fetch_and(~bits) & bits) != 0; }
  // Emulator thread: until an event is posted or the deadline passes.
  void SleepUntil(Clock::time_point deadline);

 private:
  std::atomic<std::uint32_t> word_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace emu
