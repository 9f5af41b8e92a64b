// The board's control FIFO, read line by line in a thread of its own. Link
// commands go to the PHY model at once; commands for the firmware are queued
// for the firmware's own thread, which takes them between passes: the
// library is never called from this thread.
#pragma once

#include "MacModel.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace board {

struct FirmwareCommand {
  enum Kind { kDisconnect, kReset, kUdpSend, kPools } kind;
  std::uint8_t address[4];
  std::uint16_t port;
  std::uint32_t length;
};

class ControlFifo {
public:
  // `longestUdpSend`: the most bytes a udp-send command may ask for.
  ControlFifo(sim::MacModel &mac, const std::string &fifo, std::uint32_t longestUdpSend);
  ~ControlFifo();
  ControlFifo(const ControlFifo &) = delete;
  ControlFifo &operator=(const ControlFifo &) = delete;

  // The oldest queued firmware command; false when none is queued. Firmware thread.
  bool Take(FirmwareCommand &command);

private:
  void Run();
  void Apply(const std::string &line);
  bool ParseUdpSend(const std::string &line, FirmwareCommand &command) const;

  sim::MacModel &mac_;
  const std::uint32_t longestUdpSend_;
  int fifo_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::deque<FirmwareCommand> queued_;
  std::thread thread_;
};

}  // namespace board
