// What the host's side of the board is given, the same for both runners.
#pragma once

#include "WireFaults.h"

#include <string>

namespace sim {

struct HostSettings {
  std::string tap;
  std::string pcap;  // a capture file, or empty
  std::string control;  // a FIFO of commands, or empty
  WireSettings wire;
};

}  // namespace sim
