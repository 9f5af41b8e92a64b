// The command line of zm740-board.
#pragma once

#include <cstdint>
#include <string>

namespace board {

struct BoardOptions {
  std::string tap;
  std::uint8_t ip[4] = {};
  std::uint8_t mask[4] = {255, 255, 255, 0};
  std::uint8_t gateway[4] = {};
  std::uint8_t mac[6] = {0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40};
  bool ping = true;
  std::string phyControl;  // a FIFO of link commands, or empty
};

// Empty on success, else what is wrong with the command line.
std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options);

extern const char kBoardUsage[];

}  // namespace board
