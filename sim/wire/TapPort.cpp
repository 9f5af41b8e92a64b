#include "TapPort.h"

#include "InterruptSignals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::size_t kMaxFrame = 2048;
// 100 Mbit/s, in whole nanoseconds: a double's seconds came out a nanosecond short.
constexpr std::chrono::nanoseconds kWireByteTime(80);
// Preamble and start delimiter, frame check sequence, interframe gap.
constexpr std::size_t kWireOverheadBytes = 8 + 4 + 12;
constexpr std::size_t kShortestFrame = 60;
constexpr unsigned long kTimerSlackNs = 1000;  // a frame time is about 120 us: sleeps must be short

}  // namespace

TapPort::TapPort(MacModel &mac, const std::string &name, const WireSettings &wire, PcapWriter *capture)
    : mac_(mac), capture_(capture), faulty_(wire.Faulty()), faults_{WireFaults(wire, kToMac), WireFaults(wire, kToTap)}
{
  // Cut short, the name would be another device's.
  if (name.size() >= IFNAMSIZ) {
    error_ = name + ": longer than an interface name may be";
    return;
  }
  tap_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (tap_ < 0) {
    error_ = std::string("/dev/net/tun: ") + std::strerror(errno);
    return;
  }
  struct ifreq request = {};
  request.ifr_flags = IFF_TAP | IFF_NO_PI;
  std::memcpy(request.ifr_name, name.c_str(), name.size());
  if (ioctl(tap_, TUNSETIFF, &request) != 0 || pipe2(stop_, O_CLOEXEC) != 0 ||
      pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = name + ": " + std::strerror(errno);
    close(tap_);
    tap_ = -1;
    return;
  }
  mac_.SetFrameOut(Transmit, this);
  InterruptsHeld held;
  thread_ = std::thread([this] { Run(); });
}

TapPort::~TapPort()
{
  if (tap_ < 0) return;
  [[maybe_unused]] ssize_t n = write(stop_[1], "x", 1);
  thread_.join();
  mac_.SetFrameOut(nullptr, nullptr);
  for (int fd : {stop_[0], stop_[1], wake_[0], wake_[1], tap_}) close(fd);
}

void TapPort::Transmit(const std::uint8_t *frame, std::size_t length, void *self)
{
  TapPort *port = static_cast<TapPort *>(self);
  // What the board sent, whatever the wire then does to it.
  if (port->capture_ != nullptr) port->capture_->Write(frame, length);
  port->Cross(kToTap, frame, length);
}

void TapPort::Cross(Direction direction, const std::uint8_t *frame, std::size_t length)
{
  if (!faulty_) {
    Deliver(direction, frame, length);
    return;
  }
  // Each direction's generator is drawn from by one thread only: the TAP's
  // reader for frames to the MAC, the MAC's DMA for frames to the TAP.
  WireFaults &faults = faults_[direction];
  if (faults.Lost()) return;
  const auto now = WireFaults::Clock::now();
  const auto due = faults.Due(now);
  if (due <= now) {
    Deliver(direction, frame, length);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(heldMutex_);
    held_.emplace(due, HeldFrame{direction, std::vector<std::uint8_t>(frame, frame + length)});
  }
  if (direction == kToTap) Wake();
}

void TapPort::Deliver(Direction direction, const std::uint8_t *frame, std::size_t length)
{
  if (direction == kToTap) {
    [[maybe_unused]] ssize_t n = write(tap_, frame, length);
    return;
  }
  PaceToMac(length);
  if (capture_ != nullptr) capture_->Write(frame, length);
  mac_.Receive(frame, length);
}

WireFaults::Clock::time_point TapPort::ArrivalAtMac(WireFaults::Clock::time_point wireFree,
                                                    WireFaults::Clock::time_point now, std::size_t length)
{
  const std::size_t bytes = (length < kShortestFrame ? kShortestFrame : length) + kWireOverheadBytes;
  const auto onWire = std::chrono::duration_cast<WireFaults::Clock::duration>(kWireByteTime * bytes);
  // A frame that finds the wire idle starts now: no burst makes up for a late wake-up.
  return (wireFree > now ? wireFree : now) + onWire;
}

void TapPort::PaceToMac(std::size_t length)
{
  wireFreeAt_ = ArrivalAtMac(wireFreeAt_, WireFaults::Clock::now(), length);
  std::this_thread::sleep_until(wireFreeAt_);
}

int TapPort::DeliverDue()
{
  for (;;) {
    HeldFrame frame;
    {
      std::lock_guard<std::mutex> lock(heldMutex_);
      if (held_.empty()) return -1;
      const auto now = WireFaults::Clock::now();
      auto first = held_.begin();
      if (first->first > now) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first->first - now).count();
        return static_cast<int>(wait) + 1;
      }
      frame = std::move(first->second);
      held_.erase(first);
    }
    Deliver(frame.direction, frame.data.data(), frame.data.size());
  }
}

void TapPort::Wake()
{
  [[maybe_unused]] ssize_t n = write(wake_[1], "w", 1);
}

void TapPort::Run()
{
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
  std::uint8_t frame[kMaxFrame];
  for (;;) {
    const int timeout = DeliverDue();
    struct pollfd fds[3] = {{tap_, POLLIN, 0}, {stop_[0], POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 3, timeout) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[2].revents & POLLIN) {
      char drained[64];
      while (read(wake_[0], drained, sizeof drained) > 0) {}
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    const ssize_t length = read(tap_, frame, sizeof frame);
    if (length > 0) Cross(kToMac, frame, static_cast<std::size_t>(length));
  }
}

}  // namespace sim
