// The records a device's flash carries at the start of its Lib slot, made
// from the board's one set of settings by each record's own writer: the
// chip's network record and its extension (firmware/chip), the sample's
// services' record (firmware/sample). Written over an image (--image) or as
// an Intel HEX file for the slot (--record-hex).
#pragma once

#include "BoardOptions.h"
#include "FlashImage.h"

#include <string>
#include <vector>

namespace board {

// The network record from the addresses and MAC of `settings`, and its
// extension holding `secret`.
std::vector<emu::FlashWrite> NetworkRecords(const SampleSettings &settings,
                                            const std::uint8_t (&secret)[ISN_SECRET_BYTES]);

// The services' record from the services' fields of `settings`.
emu::FlashWrite ServicesRecord(const SampleSettings &settings);

// What the options have the board write (options.writeNetwork, writeServices).
std::vector<emu::FlashWrite> RecordsToWrite(const BoardOptions &options);

// The records as an Intel HEX file's text (hexfile's writer): each on a line
// of its own, CR LF line ends.
std::string RecordsHex(const std::vector<emu::FlashWrite> &records);

// Writes RecordsHex at `path`; the process's exit status, the reason on
// standard error.
int SaveRecordsHex(const std::vector<emu::FlashWrite> &records, const std::string &path);

}  // namespace board
