#include "ConfigRecord.h"

#include <cstring>

namespace emu {

namespace {

constexpr std::size_t kWordsSummed = 6;

void PutWord(std::uint8_t *at, std::uint32_t word)
{
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t *at)
{
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

const NetworkConfig kImageDefaults = {
    {192, 168, 1, 200}, {255, 255, 255, 0}, {192, 168, 1, 1}, {0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40}};

void WriteConfigRecord(const NetworkConfig &config, std::vector<std::uint8_t> &flash)
{
  std::uint8_t record[kConfigRecordBytes] = {};
  PutWord(record, kConfigMarker);
  std::memcpy(record + 4, config.ip, 4);
  std::memcpy(record + 8, config.mask, 4);
  std::memcpy(record + 12, config.gateway, 4);
  std::memcpy(record + 16, config.mac, 6);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kWordsSummed; ++i) sum += GetWord(record + 4 * i);
  PutWord(record + 4 * kWordsSummed, ~sum);
  std::memcpy(flash.data() + kConfigRecordAddress, record, sizeof record);
}

}  // namespace emu
