// The command line of zm740-board.
#pragma once

#include "SampleFirmware.h"
#include "WireFaults.h"

#include <string>

namespace board {

struct BoardOptions {
  std::string tap;
  std::string control;  // a FIFO of commands, or empty
  std::string pcap;     // a capture file, or empty
  sim::WireSettings wire;
  SampleSettings firmware = {};
};

// Empty on success, else what is wrong with the command line.
std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options);

extern const char kBoardUsage[];

}  // namespace board
