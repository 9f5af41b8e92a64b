// The network configuration record the image reads at start, written into the
// loaded flash as a programmer would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

constexpr std::uint32_t kConfigRecordAddress = 0x00070000;
constexpr std::uint32_t kConfigRecordBytes = 28;
constexpr std::uint32_t kConfigMarker = 0x4643335A;

constexpr std::size_t kIsnSecretBytes = 16;

struct NetworkConfig {
  std::uint8_t ip[4];  // network order, as written A.B.C.D
  std::uint8_t mask[4];
  std::uint8_t gateway[4];
  std::uint8_t mac[6];
  // The device's secret for its TCP initial sequence numbers, in the
  // record's extension (firmware/chip/IsnSecretRecord.h).
  std::uint8_t isnSecret[kIsnSecretBytes];
};

// The sample services' settings the image reads from a second record 0x40
// bytes after the network record, as the board's options give them.
constexpr std::uint32_t kServiceRecordAddress = kConfigRecordAddress + 0x40;
struct ServiceConfig {
  bool noPing, zeroCopy, baselineLwip, connect, keepAlive;
  std::uint8_t connectAddress[4];
  std::uint16_t connectPort;
  std::uint32_t ringBytes;
  std::uint32_t keepIdleMs, keepIntervalMs, keepCount;
};

// The image's own values when no record is present.
extern const NetworkConfig kImageDefaults;

// Writes the record (marker, addresses, MAC, checksum) at kConfigRecordAddress
// of `flash`, which holds the whole flash, and its extension with the secret.
void WriteConfigRecord(const NetworkConfig &config, std::vector<std::uint8_t> &flash);

// Writes the services' record (marker, flags, ring, peer, keep-alive times,
// checksum) at kServiceRecordAddress of `flash`, which holds the whole flash.
void WriteServiceRecord(const ServiceConfig &config, std::vector<std::uint8_t> &flash);

// The network record and its extension as an Intel HEX file's text (CR LF
// lines): a flash slot of its own, for a programmer or a merge of slots.
std::string ConfigRecordHex(const NetworkConfig &config);

}  // namespace emu
