#include "MacDma.h"

#include "InterruptSignals.h"

#include <poll.h>
#include <sys/prctl.h>
#include <random>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr int kIdlePollMs = 2;
constexpr useconds_t kDescriptorPollUs = 20;
constexpr unsigned long kTimerSlackNs = 1000;

}  // namespace

MacDma::MacDma(MacModel &mac, unsigned jitterMicroseconds)
    : mac_(mac), jitter_(jitterMicroseconds), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
  mac_.SetKick(Kick, this);
  InterruptsHeld held;  // the thread inherits the mask: interrupts go to the firmware
  thread_ = std::thread([this] { Run(); });
}

MacDma::~MacDma()
{
  stop_ = true;
  Kick(this);
  thread_.join();
  mac_.SetKick(nullptr, nullptr);
  close(wake_);
}

void MacDma::Kick(void *self)
{
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(static_cast<MacDma *>(self)->wake_, &one, sizeof one);
}

void MacDma::Run()
{
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);  // short polls must stay short
  std::minstd_rand random(12345);
  bool waiting = false;
  while (!stop_) {
    if (jitter_ != 0) usleep(random() % jitter_);
    waiting = mac_.Service();
    struct pollfd fd = {wake_, POLLIN, 0};
    // A received frame waits for software to hand a descriptor back: look again soon.
    if (poll(&fd, 1, waiting ? 0 : kIdlePollMs) > 0) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
    } else if (waiting) {
      usleep(kDescriptorPollUs);
    }
  }
}

}  // namespace sim
