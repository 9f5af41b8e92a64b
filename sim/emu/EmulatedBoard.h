// zm740-board --image: the emulated chip running a flash image on the
// virtual board, wired to a TAP device, until SIGTERM or SIGINT. SIGUSR1
// prints the instructions run so far on standard error; the total and the
// rate follow at exit, with the flash operations and restarts, and each
// mode's deepest stack use since the chip's last start from reset. With a control FIFO, its firmware lines are typed at
// UART1, and SIGTERM first types "stop" and gives the image a few seconds
// to halt by itself. The chip starts again from reset, the board running on,
// when its firmware asks (the reset control), when the FIFO says
// "chip-reset", and after a planned power cut during a flash operation.
#pragma once

#include "FlashImage.h"
#include "HostSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct EmulatedBoardSettings {
  std::string image;  // .hex or a flat binary
  sim::HostSettings host;
  std::vector<FlashWrite> writes;  // written over the loaded image first, as a programmer would
  // The device's flash kept here across runs (FlashFile): when it exists,
  // the image and the writes are not used. Empty: the flash lasts one run.
  std::string flashFile;
  // Power fails during this flash operation since the board started (1 the
  // first); 0: never.
  std::uint64_t powerCutDuring = 0;
};

// The process's exit status: 0 after a stop request or a halt, else
// non-zero with the reason on standard error.
int RunEmulatedBoard(const EmulatedBoardSettings &settings);

}  // namespace emu
