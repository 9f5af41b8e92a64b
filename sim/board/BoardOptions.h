// The command line of zm740-board.
#pragma once

#include "HostSettings.h"
#include "IsnSecretRecord.h"
#include "SampleFirmware.h"

#include <cstdint>
#include <string>

namespace board {

struct BoardOptions {
  sim::HostSettings host;  // --tap, --pcap, --control, --wire-*
  // The sample's settings, once: what the native board runs, and what the
  // records written for the image hold (BoardRecords.h). Those not given are
  // the records' own defaults (NetConfigDefaults, ServiceRecordDefaults),
  // but the native board has no gateway without --gw.
  SampleSettings firmware = {};
  // The device's secret for its TCP initial sequence numbers: --isn-secret,
  // else drawn from the host's random source, as when a device's record is
  // made. The native board hands it to the interface layer; the network
  // record's extension carries it.
  std::uint8_t isnSecret[ISN_SECRET_BYTES] = {};
  // --image: the chip's own image on the emulated chip instead of the native firmware.
  std::string image;
  // --flash-file: the device's flash kept in this file across runs (--image only).
  std::string flashFile;
  // --power-cut-during: power fails during this flash operation since the
  // board started, 1 the first (--image only); 0 never.
  std::uint64_t powerCutDuring = 0;
  // --record-hex: only write the network record and its extension to this
  // Intel HEX file, run nothing.
  std::string recordHex;
  // The records written from `firmware`: the network record and its
  // extension with --record-hex, and with --image when an option of theirs
  // is given; the services' record with --image when an option of the
  // services is given. Else the image keeps what its flash holds.
  bool writeNetwork = false;
  bool writeServices = false;
};

// Empty on success, else what is wrong with the command line.
std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options);

extern const char kBoardUsage[];

}  // namespace board
