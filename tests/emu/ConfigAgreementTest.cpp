// The board writes the configuration record; the chip image reads it with
// its own parser (firmware/chip/NetConfig): both sides must agree.
#include "ChipMap.h"
#include "ConfigRecord.h"
#include "NetConfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void ExpectSame(const NetConfig &read, const emu::NetworkConfig &written)
{
  EXPECT_EQ(0, std::memcmp(read.Ip, written.ip, 4));
  EXPECT_EQ(0, std::memcmp(read.Mask, written.mask, 4));
  EXPECT_EQ(0, std::memcmp(read.Gateway, written.gateway, 4));
  EXPECT_EQ(0, std::memcmp(read.Mac, written.mac, 6));
}

TEST(ConfigAgreement, TheImageReadsWhatTheBoardWrites)
{
  const emu::NetworkConfig written = {{10, 77, 0, 2}, {255, 255, 252, 0}, {10, 77, 0, 1}, {2, 0x11, 0x22, 0x33, 0x44, 0x55}};
  std::vector<std::uint8_t> flash(emu::kFlashSize, 0xFF);
  emu::WriteConfigRecord(written, flash);
  NetConfig read;
  EXPECT_EQ(NetConfigParse(&flash[emu::kConfigRecordAddress], &read), NET_CONFIG_FROM_RECORD);
  ExpectSame(read, written);

  flash[emu::kConfigRecordAddress + 5] ^= 0x01;  // one address bit changed after the checksum
  EXPECT_EQ(NetConfigParse(&flash[emu::kConfigRecordAddress], &read), NET_CONFIG_BAD_CHECKSUM);
}

TEST(ConfigAgreement, TheBoardKnowsTheImageDefaults)
{
  const std::vector<std::uint8_t> erased(emu::kConfigRecordBytes, 0xFF);
  NetConfig read;
  EXPECT_EQ(NetConfigParse(erased.data(), &read), NET_CONFIG_ERASED);
  ExpectSame(read, emu::kImageDefaults);
}

}  // namespace
