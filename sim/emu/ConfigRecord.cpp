#include "ConfigRecord.h"

#include "IsnSecretRecord.h"

#include <cstdio>
#include <cstring>

namespace emu {

namespace {

constexpr std::size_t kWordsSummed = 6;
static_assert(kIsnSecretBytes == ISN_SECRET_BYTES, "the board's secret is the extension's");
static_assert(ISN_SECRET_RECORD_OFFSET >= kConfigRecordBytes &&
                  kConfigRecordAddress + ISN_SECRET_RECORD_OFFSET + ISN_SECRET_RECORD_BYTES <= kServiceRecordAddress,
              "the extension lies between the network record and the services' record");
constexpr std::uint32_t kServiceMarker = 0x5353335A;
constexpr std::size_t kServiceWordsSummed = 8;  // then the checksum
constexpr std::uint32_t kNoPing = 1u << 0;
constexpr std::uint32_t kZeroCopy = 1u << 1;
constexpr std::uint32_t kBaselineLwip = 1u << 2;
constexpr std::uint32_t kConnect = 1u << 3;
constexpr std::uint32_t kKeepAlive = 1u << 4;

void PutWord(std::uint8_t *at, std::uint32_t word)
{
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t *at)
{
  // The top byte is cast before its shift: as an int, 0x80 or more shifted by 24 would run into
  // the sign bit.
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Both records end in the NOT of the 32-bit sum of the `summed` words before it.
void PutChecksum(std::uint8_t *record, std::size_t summed)
{
  // The sum wraps modulo 2^32. A reader that adds the checksum to the same words gets 0xFFFFFFFF.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < summed; ++i) sum += GetWord(record + 4 * i);
  PutWord(record + 4 * summed, ~sum);
}

void FillRecord(const NetworkConfig &config, std::uint8_t (&record)[kConfigRecordBytes])
{
  PutWord(record, kConfigMarker);
  std::memcpy(record + 4, config.ip, 4);
  std::memcpy(record + 8, config.mask, 4);
  std::memcpy(record + 12, config.gateway, 4);
  std::memcpy(record + 16, config.mac, 6);
  PutChecksum(record, kWordsSummed);
}

enum HexRecordType : std::uint8_t { kHexData = 0x00, kHexEnd = 0x01, kHexLinearAddress = 0x04 };
constexpr std::size_t kLongestHexData =
    kConfigRecordBytes > ISN_SECRET_RECORD_BYTES ? kConfigRecordBytes : ISN_SECRET_RECORD_BYTES;

// ":LLAAAATT<data>CC" and CR LF; CC brings the line's bytes to a sum of 0.
std::string HexLine(HexRecordType type, std::uint16_t address, const std::uint8_t *data, std::size_t length)
{
  std::uint8_t line[4 + kLongestHexData] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(address >> 8),
                                               static_cast<std::uint8_t>(address), type};
  if (length != 0) std::memcpy(line + 4, data, length);
  std::string text = ":";
  std::uint8_t sum = 0;
  char pair[3];
  for (std::size_t i = 0; i < 4 + length; ++i) {
    sum = static_cast<std::uint8_t>(sum + line[i]);
    std::snprintf(pair, sizeof pair, "%02X", line[i]);
    text += pair;
  }
  std::snprintf(pair, sizeof pair, "%02X", static_cast<std::uint8_t>(-sum));
  return text + pair + "\r\n";
}

}  // namespace

const NetworkConfig kImageDefaults = {
    {192, 168, 1, 200}, {255, 255, 255, 0}, {192, 168, 1, 1}, {0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40}, {}};

void WriteConfigRecord(const NetworkConfig &config, std::vector<std::uint8_t> &flash)
{
  std::uint8_t record[kConfigRecordBytes];
  FillRecord(config, record);
  std::memcpy(flash.data() + kConfigRecordAddress, record, sizeof record);
  IsnSecretRecordWrite(flash.data() + kConfigRecordAddress + ISN_SECRET_RECORD_OFFSET, config.isnSecret);
}

void WriteServiceRecord(const ServiceConfig &config, std::vector<std::uint8_t> &flash)
{
  const std::uint32_t words[kServiceWordsSummed] = {
      kServiceMarker,
      (config.noPing ? kNoPing : 0) | (config.zeroCopy ? kZeroCopy : 0) | (config.baselineLwip ? kBaselineLwip : 0) |
          (config.connect ? kConnect : 0) | (config.keepAlive ? kKeepAlive : 0),
      config.ringBytes,
      GetWord(config.connectAddress),
      config.connectPort,
      config.keepIdleMs,
      config.keepIntervalMs,
      config.keepCount};
  // Nine words, 36 bytes, from 0x00070040; the network record ends before 0x0007001C, so the two
  // do not overlap.
  std::uint8_t *record = flash.data() + kServiceRecordAddress;
  for (std::size_t i = 0; i < kServiceWordsSummed; ++i) PutWord(record + 4 * i, words[i]);
  PutChecksum(record, kServiceWordsSummed);
}

std::string ConfigRecordHex(const NetworkConfig &config)
{
  std::uint8_t record[kConfigRecordBytes];
  FillRecord(config, record);
  std::uint8_t extension[ISN_SECRET_RECORD_BYTES];
  IsnSecretRecordWrite(extension, config.isnSecret);
  const std::uint8_t upper[2] = {static_cast<std::uint8_t>(kConfigRecordAddress >> 24),
                                 static_cast<std::uint8_t>(kConfigRecordAddress >> 16)};
  return HexLine(kHexLinearAddress, 0, upper, sizeof upper) +
         HexLine(kHexData, static_cast<std::uint16_t>(kConfigRecordAddress), record, sizeof record) +
         HexLine(kHexData, static_cast<std::uint16_t>(kConfigRecordAddress + ISN_SECRET_RECORD_OFFSET), extension,
                 sizeof extension) +
         HexLine(kHexEnd, 0, nullptr, 0);
}

}  // namespace emu
