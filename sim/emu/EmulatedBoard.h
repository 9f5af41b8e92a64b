// zm740-board --image: the emulated chip running a flash image on the
// virtual board, wired to a TAP device, until SIGTERM or SIGINT. SIGUSR1
// prints the instructions run so far on standard error; the total and the
// rate follow at exit. With a control FIFO, its firmware lines are typed at
// UART1, and SIGTERM first types "stop" and gives the image a few seconds
// to halt by itself.
#pragma once

#include "ConfigRecord.h"
#include "HostSettings.h"

#include <string>

namespace emu {

struct EmulatedBoardSettings {
  std::string image;  // .hex or a flat binary
  sim::HostSettings host;
  bool writeConfig;   // write `config` into the image first
  NetworkConfig config;
  bool writeServices;  // write `services` into the image first
  ServiceConfig services;
};

// The process's exit status: 0 after a stop request or a halt, else
// non-zero with the reason on standard error.
int RunEmulatedBoard(const EmulatedBoardSettings &settings);

// Writes the configuration record as an Intel HEX file at `path`; the
// process's exit status, the reason on standard error.
int SaveConfigRecordHex(const NetworkConfig &config, const std::string &path);

}  // namespace emu
