/*
 * Reads command lines from a FIFO on its own thread and sorts them into two kinds. Link commands
 * go straight to the MAC model from that thread. The others become FirmwareCommand entries in a
 * queue guarded by `mutex_`, where they wait until Take is called. A byte on the stop pipe ends
 * the thread when the object is destroyed.
 */
#include "ControlFifo.h"

#include "BoardSignals.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace board {

namespace {

struct LinkCommand {
  const char *name;
  bool link;
  std::uint16_t control;
};

// "down" carries the same control value as "100full"; the link flag alone sets them apart.
constexpr LinkCommand kLinkCommands[] = {
    {"down", false, 0x2100}, {"10half", true, 0x0000}, {"10full", true, 0x0100},
    {"100half", true, 0x2000}, {"100full", true, 0x2100},
};

struct PlainCommand {
  const char *name;
  FirmwareCommand::Kind kind;
};

constexpr PlainCommand kPlainCommands[] = {
    {"disconnect", FirmwareCommand::kDisconnect},
    {"reset", FirmwareCommand::kReset},
    {"pools", FirmwareCommand::kPools},
};

}  // namespace

ControlFifo::ControlFifo(sim::MacModel &mac, const std::string &fifo, std::uint32_t longestUdpSend)
    : mac_(mac), longestUdpSend_(longestUdpSend)
{
  // Opened for writing too, so that a writer closing it is no end of input.
  fifo_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  // A failure is printed and no thread starts, so Take finds an empty queue and the destructor has
  // nothing to join.
  if (fifo_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    std::perror(fifo.c_str());
    return;
  }
  // The new thread inherits the signal mask in force here, so this has to precede its creation.
  sim::InterruptsHeld held;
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

// Hands over the oldest command without waiting for one; on false, `command` is unchanged.
bool ControlFifo::Take(FirmwareCommand &command)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (queued_.empty()) return false;
  command = queued_.front();
  queued_.pop_front();
  return true;
}

void ControlFifo::Run()
{
  // Lives across reads, so a command split between two of them is still put together.
  std::string line;
  for (;;) {
    struct pollfd fds[2] = {{fifo_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    char buffer[256];
    if ((fds[0].revents & POLLIN) == 0) continue;
    const ssize_t got = read(fifo_, buffer, sizeof buffer);
    // A failed read gives -1 and the loop does nothing.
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

bool ControlFifo::ParseUdpSend(const std::string &line, FirmwareCommand &command) const
{
  char address[32];
  unsigned long port, length;
  char tail;
  // The blank before the last conversion skips trailing spaces; anything else there raises the
  // count to 4 and is refused. The width of 31 leaves room for the terminator.
  if (std::sscanf(line.c_str(), "udp-send %31s %lu %lu %c", address, &port, &length, &tail) != 3) return false;
  struct in_addr parsed;
  if (inet_pton(AF_INET, address, &parsed) != 1 || port > 65535 || length > longestUdpSend_) return false;
  command.kind = FirmwareCommand::kUdpSend;
  std::memcpy(command.address, &parsed.s_addr, sizeof command.address);
  command.port = static_cast<std::uint16_t>(port);
  command.length = static_cast<std::uint32_t>(length);
  return true;
}

void ControlFifo::Apply(const std::string &line)
{
  for (const LinkCommand &c : kLinkCommands) {
    if (line == c.name) {
      mac_.SetPhy(c.link, c.control);
      return;
    }
  }
  FirmwareCommand command = {};
  bool known = false;
  for (const PlainCommand &c : kPlainCommands) {
    if (line == c.name) {
      command.kind = c.kind;
      known = true;
    }
  }
  // Tested by prefix, so a malformed udp-send gets its own usage message and not the one for
  // unknown commands.
  if (line.rfind("udp-send ", 0) == 0) {
    known = ParseUdpSend(line, command);
    if (!known) {
      std::fprintf(stderr, "zm740-board: '%s': udp-send A.B.C.D PORT LEN, LEN at most %u\n", line.c_str(),
                   longestUdpSend_);
      return;
    }
  }
  if (!known) {
    std::fprintf(stderr, "zm740-board: unknown command '%s'\n", line.c_str());
    return;
  }
  // Locked just for the insertion, after parsing and messages are done, so Take is held up
  // briefly.
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.push_back(command);
}

}  // namespace board
