// The board writes a device's records from its one set of settings, each by
// the record's own writer; the chip image reads them with the parsers beside
// those writers. Here the whole way round: options, the records they make,
// laid into a flash (--image) or a HEX file loaded as an image would be
// (--record-hex), and what the parsers read back, which must be the settings
// the options gave.
#include "BoardOptions.h"
#include "BoardRecords.h"
#include "ChipMap.h"
#include "FlashImage.h"
#include "IsnSecretRecord.h"
#include "NetConfig.h"
#include "ServiceRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kSecret[] = "3c9107e25a33534b00ff80017ffe1042";
const char kSecretOnes[] = "ffffffffffffffffffffffffffffffff";
const char kSecretZeros[] = "00000000000000000000000000000000";

board::BoardOptions Parse(std::vector<std::string> words)
{
  words.insert(words.begin(), "zm740-board");
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  board::BoardOptions options;
  const std::string problem = board::ParseBoardOptions(static_cast<int>(argv.size()), argv.data(), options);
  EXPECT_EQ(problem, "");
  return options;
}

std::string Network(const UINT8 *ip, const UINT8 *mask, const UINT8 *gateway, const UINT8 *mac)
{
  char text[80];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u/%u.%u.%u.%u via %u.%u.%u.%u, %02x:%02x:%02x:%02x:%02x:%02x", ip[0],
                ip[1], ip[2], ip[3], mask[0], mask[1], mask[2], mask[3], gateway[0], gateway[1], gateway[2], gateway[3],
                mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::string Services(const SampleSettings &s)
{
  char text[160];
  std::snprintf(text, sizeof text,
                "ping %u, zero copy %u, baseline %u, connect %u %u.%u.%u.%u:%u, keep-alive %u %lu,%lu,%lu, ring %lu",
                s.Ping, s.ZeroCopy, s.BaselineLwip, s.Connect, s.ConnectAddr[0], s.ConnectAddr[1], s.ConnectAddr[2],
                s.ConnectAddr[3], s.ConnectPort, s.KeepAlive, static_cast<unsigned long>(s.KeepIdleMs),
                static_cast<unsigned long>(s.KeepIntervalMs), static_cast<unsigned long>(s.KeepCount),
                static_cast<unsigned long>(s.RingBytes));
  return text;
}

// What the chip reads from a flash: each record as its parser gives it, or
// "none" where the parser finds none.
struct Read {
  std::string network, secret, services;
};

Read ReadRecords(const std::vector<std::uint8_t> &flash)
{
  const UINT8 *slot = &flash[NET_CONFIG_RECORD_ADDRESS];
  Read read;
  NetConfig config;
  read.network = NetConfigParse(slot, &config) == NET_CONFIG_FROM_RECORD
                     ? Network(config.Ip, config.Mask, config.Gateway, config.Mac)
                     : "none";
  UINT8 secret[ISN_SECRET_BYTES];
  read.secret = "none";
  if (IsnSecretRecordParse(slot + ISN_SECRET_RECORD_OFFSET, secret)) {
    read.secret.clear();
    char pair[3];
    for (const UINT8 byte : secret) {
      std::snprintf(pair, sizeof pair, "%02x", byte);
      read.secret += pair;
    }
  }
  SampleSettings services;
  read.services = ServiceRecordParse(slot + SERVICE_RECORD_OFFSET, &services) ? Services(services) : "none";
  return read;
}

// What the options say the chip should read.
Read Expected(const board::BoardOptions &o, const char *secret)
{
  const SampleSettings &f = o.firmware;
  return {o.writeNetwork ? Network(f.Ip, f.Mask, f.Gateway, f.Mac) : "none", o.writeNetwork ? secret : "none",
          o.writeServices ? Services(f) : "none"};
}

void ExpectRead(const Read &read, const Read &expected)
{
  EXPECT_EQ(read.network, expected.network);
  EXPECT_EQ(read.secret, expected.secret);
  EXPECT_EQ(read.services, expected.services);
}

std::string Joined(const std::vector<std::string> &args)
{
  std::string text;
  for (const std::string &arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

struct Case {
  std::vector<std::string> args;
  const char *secret;  // the one given, as the chip should read it
};

const Case kImageCases[] = {
    {{"--ip", "10.77.0.2", "--mask", "255.255.252.0", "--gw", "10.77.0.1", "--mac", "02:11:22:33:44:55", "--isn-secret",
      kSecret},
     kSecret},
    // What is not given is the image's own default, written all the same.
    {{"--mask", "255.0.0.0", "--isn-secret", kSecretOnes}, kSecretOnes},
    {{"--isn-secret", kSecretZeros}, kSecretZeros},
    // The services alone: the network record is the image's.
    {{"--no-ping"}, ""},
    {{"--zero-copy", "--ring", "512"}, ""},
    {{"--baseline-lwip", "--ring", "2920"}, ""},
    {{"--connect", "10.77.0.1:7777", "--ring", "1460"}, ""},
    {{"--keepalive", "2,1,3"}, ""},
    {{"--keepalive", "86400,8388,255", "--connect", "255.255.255.255:65535", "--ring", "1", "--zero-copy", "--no-ping"},
     ""},
    // Both records.
    {{"--ip", "10.77.0.9", "--gw", "10.77.0.1", "--isn-secret", kSecret, "--zero-copy", "--ring", "1460"}, kSecret},
    // Neither: the image keeps what its flash holds.
    {{"--pcap", "w.pcap", "--wire-loss", "1"}, ""},
};

TEST(ConfigAgreement, TheImageReadsWhatTheBoardWritesIntoItsFlash)
{
  for (const Case &c : kImageCases) {
    std::vector<std::string> args = {"--image", "a.hex", "--tap", "zt0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const board::BoardOptions options = Parse(args);
    // A programmer's erased flash, and imgmerge's zero gaps.
    for (const std::uint8_t erased : {0xFF, 0x00}) {
      SCOPED_TRACE(Joined(args) + ", on a flash of " + std::to_string(erased));
      std::vector<std::uint8_t> flash(emu::kFlashSize, erased);
      ASSERT_EQ(emu::WriteIntoFlash(board::RecordsToWrite(options), flash), "");
      ExpectRead(ReadRecords(flash), Expected(options, c.secret));
    }
  }
}

const Case kRecordHexCases[] = {
    {{"--isn-secret", kSecret}, kSecret},
    {{"--ip", "10.77.0.2", "--mask", "255.255.255.0", "--gw", "10.77.0.1", "--mac", "02:aa:bb:cc:dd:ee", "--isn-secret",
      kSecretOnes},
     kSecretOnes},
    {{"--ip", "250.250.250.250", "--mask", "255.255.255.255", "--gw", "0.0.0.0", "--isn-secret", kSecretZeros},
     kSecretZeros},
};

// --record-hex: the HEX file, loaded as the board loads an image, holds the
// network record and its extension, and nothing of the services.
TEST(ConfigAgreement, TheImageReadsTheRecordsTheBoardWritesAsHex)
{
  const std::string path = testing::TempDir() + "config-agreement.hex";
  for (const Case &c : kRecordHexCases) {
    std::vector<std::string> args = {"--record-hex", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const board::BoardOptions options = Parse(args);
    SCOPED_TRACE(Joined(c.args));
    ASSERT_EQ(board::SaveRecordsHex(board::RecordsToWrite(options), path), 0);
    const emu::FlashImage image = emu::LoadFlashImage(path);
    ASSERT_EQ(image.error, "");
    ExpectRead(ReadRecords(image.bytes), Expected(options, c.secret));
    EXPECT_EQ(ReadRecords(image.bytes).services, "none");
  }
  std::remove(path.c_str());
}

// The HEX file a programmer gets: a linear address record for the Lib slot,
// each record on a line of its own, the end record.
TEST(ConfigAgreement, TheRecordsHexHasALineForEachRecord)
{
  const board::BoardOptions options =
      Parse({"--record-hex", "r.hex", "--isn-secret", "00112233445566778899aabbccddeeff"});
  EXPECT_EQ(board::RecordsHex(board::RecordsToWrite(options)),
            ":020000040007F3\r\n"
            ":1C0000005A334346C0A801C8FFFFFF00C0A8010102005A4D074000001D3B5FA2ED\r\n"
            ":180020005A33534B00112233445566778899AABBCCDDEEFF0DEF8A4ED1\r\n"
            ":00000001FF\r\n");
}

}  // namespace
