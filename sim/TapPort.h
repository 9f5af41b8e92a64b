// The MAC's wire: a Linux TAP device. Frames from the TAP go to the MAC's
// receive FIFO; frames the MAC transmits are written to the TAP.
#pragma once

#include "MacModel.h"

#include <atomic>
#include <string>
#include <thread>

namespace sim {

class TapPort {
public:
  TapPort(MacModel &mac, const std::string &name);
  ~TapPort();
  TapPort(const TapPort &) = delete;
  TapPort &operator=(const TapPort &) = delete;

  // Empty when the TAP is attached; else why not.
  const std::string &error() const { return error_; }

private:
  static void Transmit(const std::uint8_t *frame, std::size_t length, void *self);
  void Run();

  MacModel &mac_;
  int tap_ = -1;
  int stop_[2] = {-1, -1};
  std::string error_;
  std::thread thread_;
};

}  // namespace sim
