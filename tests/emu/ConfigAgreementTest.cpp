// The board writes the configuration record; the chip image reads it with
// its own parser (firmware/chip/NetConfig): both sides must agree.
#include "ChipMap.h"
#include "ConfigRecord.h"
#include "FlashImage.h"
#include "IsnSecretRecord.h"
#include "NetConfig.h"
#include "ServiceRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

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
  const emu::NetworkConfig written = {
      {10, 77, 0, 2}, {255, 255, 252, 0}, {10, 77, 0, 1}, {2, 0x11, 0x22, 0x33, 0x44, 0x55}, {}};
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

// The secret reaches the image through both of the board's ways of writing
// the record: into a loaded flash (--image) and as the Lib slot's HEX
// (--record-hex), with the services' record beside it left whole.
TEST(ConfigAgreement, TheImageReadsTheSecretTheBoardWrites)
{
  const std::uint8_t secrets[][emu::kIsnSecretBytes] = {
      {0x3C, 0x91, 0x07, 0xE2, 0x5A, 0x33, 0x53, 0x4B, 0x00, 0xFF, 0x80, 0x01, 0x7F, 0xFE, 0x10, 0x42},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {},
  };
  const emu::ServiceConfig services = {false, true, false, false, false, {}, 0, 1460, 0, 0, 0};
  const std::string hexPath = testing::TempDir() + "netconfig-agreement.hex";
  for (const auto &secret : secrets) {
    emu::NetworkConfig written = {
        {10, 77, 0, 2}, {255, 255, 255, 0}, {10, 77, 0, 1}, {2, 0x11, 0x22, 0x33, 0x44, 0x55}, {}};
    std::memcpy(written.isnSecret, secret, sizeof written.isnSecret);
    std::vector<std::uint8_t> writtenFlash(emu::kFlashSize, 0xFF);
    emu::WriteConfigRecord(written, writtenFlash);
    emu::WriteServiceRecord(services, writtenFlash);
    std::ofstream(hexPath, std::ios::binary) << emu::ConfigRecordHex(written);
    const emu::FlashImage fromHex = emu::LoadFlashImage(hexPath);
    ASSERT_EQ(fromHex.error, "");
    const struct {
      const char *how;
      const std::vector<std::uint8_t> &flash;
    } ways[] = {{"written into the flash", writtenFlash}, {"as HEX", fromHex.bytes}};
    for (const auto &way : ways) {
      SCOPED_TRACE(way.how);
      const UINT8 *record = &way.flash[emu::kConfigRecordAddress];
      NetConfig read;
      EXPECT_EQ(NetConfigParse(record, &read), NET_CONFIG_FROM_RECORD);
      ExpectSame(read, written);
      UINT8 secretRead[ISN_SECRET_BYTES];
      std::memset(secretRead, 0xA5, sizeof secretRead);
      ASSERT_EQ(IsnSecretRecordParse(record + ISN_SECRET_RECORD_OFFSET, secretRead), 1);
      EXPECT_EQ(0, std::memcmp(secretRead, secret, sizeof secretRead));
    }
    SampleSettings read = {};
    EXPECT_EQ(ServiceRecordParse(&writtenFlash[emu::kServiceRecordAddress], &read), 1);
    EXPECT_EQ(read.RingBytes, 1460u);
  }
  std::remove(hexPath.c_str());
}

// Records made before the extension: 28 bytes, then erased flash (a
// programmer's) or zeros (imgmerge's gap). They read as before, with no secret.
TEST(ConfigAgreement, ARecordWithoutTheExtensionStillReads)
{
  const emu::NetworkConfig written = {
      {10, 77, 0, 9},
      {255, 255, 255, 0},
      {10, 77, 0, 1},
      {2, 0, 0, 0, 0, 9},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  for (const std::uint8_t after : {0xFF, 0x00}) {
    std::vector<std::uint8_t> flash(emu::kFlashSize, after);
    emu::WriteConfigRecord(written, flash);
    std::fill(flash.begin() + emu::kConfigRecordAddress + emu::kConfigRecordBytes,
              flash.begin() + emu::kConfigRecordAddress + ISN_SECRET_RECORD_OFFSET + ISN_SECRET_RECORD_BYTES, after);
    const UINT8 *record = &flash[emu::kConfigRecordAddress];
    NetConfig read;
    EXPECT_EQ(NetConfigParse(record, &read), NET_CONFIG_FROM_RECORD) << int(after);
    ExpectSame(read, written);
    UINT8 secret[ISN_SECRET_BYTES];
    std::memset(secret, 0xA5, sizeof secret);
    EXPECT_EQ(IsnSecretRecordParse(record + ISN_SECRET_RECORD_OFFSET, secret), 0) << int(after);
    const UINT8 none[ISN_SECRET_BYTES] = {};
    EXPECT_EQ(0, std::memcmp(secret, none, sizeof secret)) << int(after);
  }
}

// One spoilt byte of the extension: no secret (the layer's keying without
// one), and the network record beside it still reads.
TEST(ConfigAgreement, ASpoiltExtensionGivesNoSecret)
{
  const emu::NetworkConfig written = {
      {10, 77, 0, 2},
      {255, 255, 255, 0},
      {10, 77, 0, 1},
      {2, 0x11, 0x22, 0x33, 0x44, 0x55},
      {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}};
  const struct {
    const char *what;
    std::uint32_t offset;  // from the extension's start
    std::uint8_t flip;
  } cases[] = {{"marker", 0, 0x01},          {"marker's last byte", 3, 0x80}, {"first secret byte", 4, 0x01},
               {"last secret byte", 19, 0x40}, {"checksum", 20, 0x01},        {"checksum's top", 23, 0x80}};
  for (const auto &c : cases) {
    std::vector<std::uint8_t> flash(emu::kFlashSize, 0xFF);
    emu::WriteConfigRecord(written, flash);
    flash[emu::kConfigRecordAddress + ISN_SECRET_RECORD_OFFSET + c.offset] ^= c.flip;
    const UINT8 *record = &flash[emu::kConfigRecordAddress];
    UINT8 secret[ISN_SECRET_BYTES];
    std::memset(secret, 0xA5, sizeof secret);
    EXPECT_EQ(IsnSecretRecordParse(record + ISN_SECRET_RECORD_OFFSET, secret), 0) << c.what;
    const UINT8 none[ISN_SECRET_BYTES] = {};
    EXPECT_EQ(0, std::memcmp(secret, none, sizeof secret)) << c.what;
    NetConfig read;
    EXPECT_EQ(NetConfigParse(record, &read), NET_CONFIG_FROM_RECORD) << c.what;
  }
}

}  // namespace
