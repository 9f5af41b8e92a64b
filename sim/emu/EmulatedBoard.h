// zm740-board --image: the emulated chip running a flash image on the
// virtual board, wired to a TAP device, until SIGTERM or SIGINT. SIGUSR1
// prints the instructions run so far on standard error; the total and the
// rate follow at exit. With a control FIFO, its firmware lines are typed at
// UART1, and SIGTERM first types "stop" and gives the image a few seconds
// to halt by itself.
#pragma once

#include "FlashImage.h"
#include "HostSettings.h"

#include <string>
#include <vector>

namespace emu {

struct EmulatedBoardSettings {
  std::string image;  // .hex or a flat binary
  sim::HostSettings host;
  std::vector<FlashWrite> writes;  // written over the loaded image first, as a programmer would
};

// The process's exit status: 0 after a stop request or a halt, else
// non-zero with the reason on standard error.
int RunEmulatedBoard(const EmulatedBoardSettings &settings);

}  // namespace emu
