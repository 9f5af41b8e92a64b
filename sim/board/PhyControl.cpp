/*
 * Reads words from a FIFO and applies the matching link state to the simulated MAC. The
 * constructor opens the FIFO and a stop pipe, then starts a thread in which Run gathers bytes up
 * to a newline and hands the line to Apply for a table lookup. The destructor writes to the pipe
 * to wake poll, and joins the thread before closing the descriptors it uses.
 */
#include "PhyControl.h"

#include "BoardSignals.h"

#include <cerrno>
#include <cstdio>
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

constexpr LinkCommand kCommands[] = {
    {"down", false, 0x2100}, {"10half", true, 0x0000}, {"10full", true, 0x0100},
    {"100half", true, 0x2000}, {"100full", true, 0x2100},
};

}  // namespace

PhyControl::PhyControl(sim::MacModel &mac, const std::string &fifo) : mac_(mac)
{
  // Opened for writing too, so that a writer closing it is no end of input.
  fifo_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  if (fifo_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    std::perror(fifo.c_str());
    return;
  }
  sim::InterruptsHeld held;
  thread_ = std::thread([this] { Run(); });
}

PhyControl::~PhyControl()
{
  if (!thread_.joinable()) return;
  [[maybe_unused]] ssize_t n = write(stop_[1], "x", 1);
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
  close(fifo_);
}

void PhyControl::Run()
{
  std::string line;
  for (;;) {
    struct pollfd fds[2] = {{fifo_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    char byte;
    if ((fds[0].revents & POLLIN) == 0 || read(fifo_, &byte, 1) != 1) continue;
    if (byte != '\n') {
      line.push_back(byte);
      continue;
    }
    Apply(line);
    line.clear();
  }
}

void PhyControl::Apply(const std::string &command)
{
  // The match is exact: an unknown word, or one with a trailing space or CR, changes nothing.
  for (const LinkCommand &c : kCommands)
    if (command == c.name) mac_.SetPhy(c.link, c.control);
}

}  // namespace board
