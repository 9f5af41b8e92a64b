// The command line of zm740-board.
#pragma once

#include "ConfigRecord.h"
#include "HostSettings.h"
#include "SampleFirmware.h"

#include <string>

namespace board {

struct BoardOptions {
  sim::HostSettings host;  // --tap, --pcap, --control, --wire-*
  SampleSettings firmware = {};
  // --image: the chip's own image on the emulated chip instead of the native firmware.
  std::string image;
  bool writeConfig = false;  // with --image: --ip/--mask/--gw/--mac given, as `config`
  emu::NetworkConfig config = {};
  bool writeServices = false;  // with --image: options of the services given, as `services`
  emu::ServiceConfig services = {};
  // --record-hex: only write `config` to this Intel HEX file, run nothing.
  std::string recordHex;
  // The device's secret for its TCP initial sequence numbers: --isn-secret,
  // else drawn from the host's random source, as when a device's record is
  // made. The native board hands it to the interface layer; a record written
  // (--record-hex, --image) carries it as `config.isnSecret`.
  std::uint8_t isnSecret[emu::kIsnSecretBytes] = {};
};

// Empty on success, else what is wrong with the command line.
std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options);

extern const char kBoardUsage[];

}  // namespace board
