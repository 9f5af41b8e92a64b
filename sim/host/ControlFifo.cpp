#include "ControlFifo.h"

#include "InterruptSignals.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {

struct LinkCommand {
  const char *name;
  bool link;
  std::uint16_t control;
};

constexpr LinkCommand kLinkCommands[] = {
    {"down", false, 0x2100},   {"10half", true, 0x0000},  {"10full", true, 0x0100},
    {"100half", true, 0x2000}, {"100full", true, 0x2100},
};

constexpr char kUartWithhold[] = "uart-withhold";
constexpr char kUartRelease[] = "uart-release";

}  // namespace

ControlFifo::ControlFifo(MacModel &mac, UartModel &uart, const std::string &fifo, LineSink sink, void *context)
    : mac_(mac), uart_(uart), sink_(sink), context_(context)
{
  // Opened for writing too, so that a writer closing it is no end of input.
  fifo_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  if (fifo_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    std::perror(fifo.c_str());
    return;
  }
  InterruptsHeld held;
  thread_ = std::thread([this] { Run(); });
}

ControlFifo::~ControlFifo()
{
  if (!thread_.joinable()) return;
  [[maybe_unused]] ssize_t n = write(stop_[1], "x", 1);
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
  close(fifo_);
}

void ControlFifo::Run()
{
  std::string line;
  for (;;) {
    struct pollfd fds[2] = {{fifo_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    char buffer[256];
    if ((fds[0].revents & POLLIN) == 0) continue;
    const ssize_t got = read(fifo_, buffer, sizeof buffer);
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        continue;
      }
      Apply(line);
      line.clear();
    }
  }
}

void ControlFifo::Apply(const std::string &line)
{
  for (const LinkCommand &c : kLinkCommands) {
    if (line == c.name) {
      mac_.SetPhy(c.link, c.control);
      return;
    }
  }
  if (line == kUartWithhold || line == kUartRelease) {
    uart_.WithholdEmpty(line == kUartWithhold);
    return;
  }
  sink_(line, context_);
}

}  // namespace sim
