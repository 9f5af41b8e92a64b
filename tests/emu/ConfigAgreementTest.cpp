// The board writes the configuration record; the chip image reads it with
// its own parser (firmware/chip/NetConfig): both sides must agree.
#include "ChipMap.h"
#include "ConfigRecord.h"
#include "NetConfig.h"
#include "ServiceRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares raw bytes, 4 for each address and 6 for the MAC. EXPECT rather than ASSERT lets one run
// report every field that differs.
void ExpectSame(const NetConfig &read, const emu::NetworkConfig &written)
{
  EXPECT_EQ(0, std::memcmp(read.Ip, written.ip, 4));
  EXPECT_EQ(0, std::memcmp(read.Mask, written.mask, 4));
  EXPECT_EQ(0, std::memcmp(read.Gateway, written.gateway, 4));
  EXPECT_EQ(0, std::memcmp(read.Mac, written.mac, 6));
}

TEST(ConfigAgreement, TheImageReadsWhatTheBoardWrites)
{
  // All four fields hold different values, so a parser that swaps two of them fails the
  // comparison.
  const emu::NetworkConfig written = {{10, 77, 0, 2}, {255, 255, 252, 0}, {10, 77, 0, 1}, {2, 0x11, 0x22, 0x33, 0x44, 0x55}};
  // A whole flash image rather than a bare record, so the write also has to land at the address
  // the parser is given.
  std::vector<std::uint8_t> flash(emu::kFlashSize, 0xFF);
  emu::WriteConfigRecord(written, flash);
  NetConfig read;
  EXPECT_EQ(NetConfigParse(&flash[emu::kConfigRecordAddress], &read), NET_CONFIG_FROM_RECORD);
  ExpectSame(read, written);

  // The stored checksum stays as written, so the parser must recompute it to notice the change.
  flash[emu::kConfigRecordAddress + 5] ^= 0x01;  // one address bit changed after the checksum
  EXPECT_EQ(NetConfigParse(&flash[emu::kConfigRecordAddress], &read), NET_CONFIG_BAD_CHECKSUM);
}

TEST(ConfigAgreement, TheBoardKnowsTheImageDefaults)
{
  // With every byte 0xFF the parser must report the erased state and still fill in its defaults,
  // which have to equal the board's own copy in kImageDefaults.
  const std::vector<std::uint8_t> erased(emu::kConfigRecordBytes, 0xFF);
  NetConfig read;
  EXPECT_EQ(NetConfigParse(erased.data(), &read), NET_CONFIG_ERASED);
  ExpectSame(read, emu::kImageDefaults);
}

TEST(ConfigAgreement, TheImageReadsTheServicesTheBoardWrites)
{
  // Each row sets exactly one of the five flags, so a bit stored or read in the wrong place shows
  // up in two fields at once.
  const struct {
    const char *what;
    emu::ServiceConfig written;
  } cases[] = {
      {"ping off", {true, false, false, false, false, {}, 0, SAMPLE_RING_MAX, 0, 0, 0}},
      {"zero copy, small ring", {false, true, false, false, false, {}, 0, 512, 0, 0, 0}},
      {"raw lwIP", {false, false, true, false, false, {}, 0, 2920, 0, 0, 0}},
      {"connect out", {false, false, false, true, false, {10, 77, 0, 1}, 7777, 1460, 0, 0, 0}},
      {"keep-alive", {false, false, false, false, true, {}, 0, SAMPLE_RING_MAX, 2000, 1000, 3}},
  };
  for (const auto &c : cases) {
    std::vector<std::uint8_t> flash(emu::kFlashSize, 0xFF);
    emu::WriteServiceRecord(c.written, flash);
    SampleSettings read = {};
    // ASSERT ends the test at the first refused record, since comparing the fields would then mean
    // nothing.
    ASSERT_EQ(ServiceRecordParse(&flash[emu::kServiceRecordAddress], &read), 1) << c.what;
    // The sense is inverted between the two sides: noPing true must be read as Ping 0.
    EXPECT_EQ(read.Ping, c.written.noPing ? 0 : 1) << c.what;
    EXPECT_EQ(read.ZeroCopy, c.written.zeroCopy) << c.what;
    EXPECT_EQ(read.BaselineLwip, c.written.baselineLwip) << c.what;
    EXPECT_EQ(read.Connect, c.written.connect) << c.what;
    EXPECT_EQ(0, std::memcmp(read.ConnectAddr, c.written.connectAddress, 4)) << c.what;
    EXPECT_EQ(read.ConnectPort, c.written.connectPort) << c.what;
    EXPECT_EQ(read.RingBytes, c.written.ringBytes) << c.what;
    EXPECT_EQ(read.KeepAlive, c.written.keepAlive) << c.what;
    EXPECT_EQ(read.KeepIdleMs, c.written.keepIdleMs) << c.what;
    EXPECT_EQ(read.KeepIntervalMs, c.written.keepIntervalMs) << c.what;
    EXPECT_EQ(read.KeepCount, c.written.keepCount) << c.what;
  }
}

TEST(ConfigAgreement, ASpoiltServicesRecordLeavesTheDefaults)
{
  // Ping off and a ring of 1460 both differ from the values preset in the loop, so a refused
  // record that still leaks into the settings is noticed.
  const emu::ServiceConfig written = {true, true, false, false, false, {}, 0, 1460, 0, 0, 0};
  const struct {
    const char *what;
    std::uint32_t offset;  // from the record's start
    // XORed into the byte at that offset; every value here flips a single bit.
    std::uint8_t flip;
  } cases[] = {{"marker", 0, 0x01}, {"flags", 4, 0x01}, {"ring", 8, 0x10}, {"checksum", 32, 0x80}};
  for (const auto &c : cases) {
    // A fresh image for each case keeps the flips from adding up.
    std::vector<std::uint8_t> flash(emu::kFlashSize, 0);
    emu::WriteServiceRecord(written, flash);
    flash[emu::kServiceRecordAddress + c.offset] ^= c.flip;
    SampleSettings read = {};
    read.Ping = 1;
    read.RingBytes = SAMPLE_RING_MAX;
    EXPECT_EQ(ServiceRecordParse(&flash[emu::kServiceRecordAddress], &read), 0) << c.what;
    EXPECT_EQ(read.Ping, 1) << c.what;
    EXPECT_EQ(read.RingBytes, std::uint32_t(SAMPLE_RING_MAX)) << c.what;
  }
  // A sound checksum over a ring the services cannot have.
  std::vector<std::uint8_t> flash(emu::kFlashSize, 0);
  // One byte over the limit. The checksum is computed over this size, so only a range check can
  // refuse the record; SAMPLE_RING_MAX itself is accepted in the test above.
  emu::ServiceConfig tooLarge = written;
  tooLarge.ringBytes = SAMPLE_RING_MAX + 1;
  emu::WriteServiceRecord(tooLarge, flash);
  SampleSettings read = {};
  EXPECT_EQ(ServiceRecordParse(&flash[emu::kServiceRecordAddress], &read), 0);
}

}  // namespace
