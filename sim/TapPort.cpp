#include "TapPort.h"

#include "BoardSignals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::size_t kMaxFrame = 2048;

}  // namespace

TapPort::TapPort(MacModel &mac, const std::string &name) : mac_(mac)
{
  tap_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (tap_ < 0) {
    error_ = std::string("/dev/net/tun: ") + std::strerror(errno);
    return;
  }
  struct ifreq request = {};
  request.ifr_flags = IFF_TAP | IFF_NO_PI;
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (ioctl(tap_, TUNSETIFF, &request) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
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
  close(stop_[0]);
  close(stop_[1]);
  close(tap_);
}

void TapPort::Transmit(const std::uint8_t *frame, std::size_t length, void *self)
{
  [[maybe_unused]] ssize_t n = write(static_cast<TapPort *>(self)->tap_, frame, length);
}

void TapPort::Run()
{
  std::uint8_t frame[kMaxFrame];
  for (;;) {
    struct pollfd fds[2] = {{tap_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const ssize_t length = read(tap_, frame, sizeof frame);
    if (length > 0) mac_.Receive(frame, static_cast<std::size_t>(length));
  }
}

}  // namespace sim
