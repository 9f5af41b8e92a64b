// The MAC's wire: a Linux TAP device. Frames from the TAP go to the MAC's
// receive FIFO; frames the MAC transmits are written to the TAP. On the way,
// both directions may suffer the wire's faults (loss, delay, reordering), and
// every frame the MAC sends or receives may be captured. Frames reach the MAC
// no faster than a 100 Mbit/s wire carries them: the MAC's receive FIFO holds
// about two full frames, and a TAP hands over a window's worth at once.
#pragma once

#include "MacModel.h"
#include "PcapWriter.h"
#include "WireFaults.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class TapPort {
 public:
  // `capture` may be null; it must outlive the port.
  TapPort(MacModel &mac, const std::string &name, const WireSettings &wire = WireSettings(),
          PcapWriter *capture = nullptr);
  ~TapPort();
  TapPort(const TapPort &) = delete;
  TapPort &operator=(const TapPort &) = delete;

  // Empty when the TAP is attached; else why not.
  const std::string &error() const { return error_; }

  // When a frame of `length` bytes (without its check sequence), ready at
  // `now`, has arrived whole at the MAC, the wire's previous frame having
  // arrived at `wireFree`.
  static WireFaults::Clock::time_point ArrivalAtMac(WireFaults::Clock::time_point wireFree,
                                                    WireFaults::Clock::time_point now, std::size_t length);

 private:
  enum Direction : unsigned { kToMac, kToTap };

  struct HeldFrame {
    Direction direction;
    std::vector<std::uint8_t> data;
  };

  static void Transmit(const std::uint8_t *frame, std::size_t length, void *self);
  // Through the wire's faults: delivered now, later or never.
  void Cross(Direction direction, const std::uint8_t *frame, std::size_t length);
  void Deliver(Direction direction, const std::uint8_t *frame, std::size_t length);
  // Waits until the frame's last bit has crossed the wire to the MAC. TAP's thread.
  void PaceToMac(std::size_t length);
  // Delivers the held frames that are due; milliseconds until the next one, or -1.
  int DeliverDue();
  void Wake();
  void Run();

  MacModel &mac_;
  PcapWriter *capture_;
  const bool faulty_;
  WireFaults faults_[2];
  int tap_ = -1;
  int stop_[2] = {-1, -1};
  int wake_[2] = {-1, -1};
  std::string error_;
  WireFaults::Clock::time_point wireFreeAt_;  // to the MAC: when the last frame's last bit arrives
  std::mutex heldMutex_;
  std::multimap<WireFaults::Clock::time_point, HeldFrame> held_;
  std::thread thread_;
};

}  // namespace sim
