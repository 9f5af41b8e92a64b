// The MAC's DMA engine running on its own: a thread that services the model
// when kicked, and polls while received frames wait for a descriptor.
// With jitter, each step waits a random while first, so the interrupts it
// raises fall at random points of the firmware.
#pragma once

#include "MacModel.h"

#include <atomic>
#include <thread>

namespace sim {

class MacDma {
 public:
  MacDma(MacModel &mac, unsigned jitterMicroseconds = 0);
  ~MacDma();
  MacDma(const MacDma &) = delete;
  MacDma &operator=(const MacDma &) = delete;

 private:
  static void Kick(void *self);
  void Run();

  MacModel &mac_;
  unsigned jitter_;
  int wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
