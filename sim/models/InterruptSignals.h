// The signals that stand for the board's interrupt lines, delivered to the
// thread that runs the firmware.
#pragma once

#include <csignal>

namespace sim {

constexpr int kEthernetIrqSignal = SIGUSR1;
constexpr int kTimerIrqSignal = SIGUSR2;
constexpr int kIrqSignals[] = {kEthernetIrqSignal, kTimerIrqSignal};

// Holds the board's interrupts off in the calling thread for its lifetime:
// model state shared with an interrupt is changed only under it.
class InterruptsHeld {
 public:
  InterruptsHeld()
  {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kIrqSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsHeld(const InterruptsHeld &) = delete;
  InterruptsHeld &operator=(const InterruptsHeld &) = delete;

 private:
  sigset_t previous_;
};

}  // namespace sim
