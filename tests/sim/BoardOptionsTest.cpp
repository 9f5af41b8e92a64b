// zm740-board's command line: what each accepted set of options makes of
// every setting, and the one line each refused set is answered with.
#include "BoardOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Settings = std::map<std::string, std::string>;

std::string Address(const std::uint8_t *bytes)
{
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

std::string Mac(const std::uint8_t *bytes)
{
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
  return text;
}

std::string Hex(const std::uint8_t *bytes, std::size_t length)
{
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

std::string Number(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Every setting the board takes from its command line, as text.
Settings Describe(const board::BoardOptions &o)
{
  const SampleSettings &f = o.firmware;
  return {
      {"tap", o.host.tap},
      {"control", o.host.control},
      {"pcap", o.host.pcap},
      {"image", o.image},
      {"flash-file", o.flashFile},
      {"power-cut-during", std::to_string(o.powerCutDuring)},
      {"record-hex", o.recordHex},
      {"wire", Number(o.host.wire.lossPercent) + "% lost, " + Number(o.host.wire.reorderPercent) + "% reordered, " +
                   Number(o.host.wire.delayMs) + " ms, seed " + std::to_string(o.host.wire.seed)},
      {"ip", Address(f.Ip)},
      {"mask", Address(f.Mask)},
      {"gw", Address(f.Gateway)},
      {"mac", Mac(f.Mac)},
      {"flags", std::string(f.Ping ? "ping" : "no-ping") + (f.ZeroCopy ? " zero-copy" : "") +
                    (f.BaselineLwip ? " baseline-lwip" : "")},
      {"connect", f.Connect ? Address(f.ConnectAddr) + ":" + std::to_string(f.ConnectPort) : "no"},
      {"keepalive", f.KeepAlive ? std::to_string(f.KeepIdleMs) + "," + std::to_string(f.KeepIntervalMs) + "," +
                                      std::to_string(f.KeepCount)
                                : "no"},
      {"ring", std::to_string(f.RingBytes)},
      {"records", std::string(o.writeNetwork ? "network" : "") + (o.writeNetwork && o.writeServices ? ", " : "") +
                      (o.writeServices ? "services" : "") + (o.writeNetwork || o.writeServices ? "" : "none")},
  };
}

// What the native board runs with when an option is not given: the chip
// image's own mask and MAC, no gateway, ping answered, the largest ring, a
// clean wire.
Settings Defaults()
{
  return {
      {"tap", ""},         {"control", ""},
      {"pcap", ""},        {"image", ""},
      {"flash-file", ""},  {"power-cut-during", "0"},
      {"record-hex", ""},  {"wire", "0% lost, 0% reordered, 0 ms, seed 1"},
      {"ip", "0.0.0.0"},   {"mask", "255.255.255.0"},
      {"gw", "0.0.0.0"},   {"mac", "02:00:5a:4d:07:40"},
      {"flags", "ping"},   {"connect", "no"},
      {"keepalive", "no"}, {"ring", "5840"},
      {"records", "none"},
  };
}

// The image's own record, for what --image and --record-hex leave out.
const Settings kImageNetwork = {
    {"ip", "192.168.1.200"}, {"mask", "255.255.255.0"}, {"gw", "192.168.1.1"}, {"mac", "02:00:5a:4d:07:40"}};
const char kSecret[] = "00112233445566778899aabbccddeeff";

struct Parsed {
  std::string problem;
  board::BoardOptions options;
};

Parsed Parse(const std::vector<std::string> &args)
{
  std::vector<std::string> words = {"zm740-board"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.problem = board::ParseBoardOptions(static_cast<int>(words.size()), argv.data(), parsed.options);
  return parsed;
}

std::string Joined(const std::vector<std::string> &args)
{
  std::string text;
  for (const std::string &arg : args) text += (text.empty() ? "" : " ") + ("'" + arg + "'");
  return text;
}

struct Accepted {
  std::vector<std::string> args;
  Settings changed;  // from Defaults()
  bool imageNetwork = false;  // from Defaults() with kImageNetwork's
};

const Accepted kAccepted[] = {
    {{"--tap", "zt0", "--ip", "10.77.0.2"}, {{"tap", "zt0"}, {"ip", "10.77.0.2"}}},
    {{"--ip", "10.77.0.2", "--mask", "255.255.0.0", "--gw", "10.77.0.1", "--mac", "02:11:22:33:44:55", "--tap", "zt0"},
     {{"tap", "zt0"}, {"ip", "10.77.0.2"}, {"mask", "255.255.0.0"}, {"gw", "10.77.0.1"}, {"mac", "02:11:22:33:44:55"}}},
    // The last of an option given twice counts.
    {{"--tap", "a", "--tap", "zt1", "--ip", "10.0.0.1", "--ip", "10.0.0.9"}, {{"tap", "zt1"}, {"ip", "10.0.0.9"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--mac", "AE:CD:EF:01:23:45"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"mac", "ae:cd:ef:01:23:45"}}},
    // The longest name an interface may have.
    {{"--tap", "abcdefghijklmno", "--ip", "10.0.0.2"}, {{"tap", "abcdefghijklmno"}, {"ip", "10.0.0.2"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--mask", "255.255.255.252"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"mask", "255.255.255.252"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--mask", "0.0.0.0"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"mask", "0.0.0.0"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--mask", "255.255.255.255"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"mask", "255.255.255.255"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--no-ping", "--zero-copy", "--ring", "512", "--keepalive", "2,1,3",
      "--connect", "10.0.0.1:7777"},
     {{"tap", "zt0"},
      {"ip", "10.0.0.2"},
      {"flags", "no-ping zero-copy"},
      {"ring", "512"},
      {"keepalive", "2000,1000,3"},
      {"connect", "10.0.0.1:7777"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--baseline-lwip"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"flags", "ping baseline-lwip"}}},
    // The ends of every range.
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--ring", "1", "--keepalive", "1,1,1", "--connect", "10.0.0.1:1"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"ring", "1"}, {"keepalive", "1000,1000,1"}, {"connect", "10.0.0.1:1"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--ring", "5840", "--keepalive", "86400,8388,255", "--connect",
      "10.0.0.1:65535"},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"keepalive", "86400000,8388000,255"}, {"connect", "10.0.0.1:65535"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--pcap", "/tmp/w.pcap", "--control", "/tmp/fifo", "--wire-loss", "2.5",
      "--wire-reorder", "1", "--wire-delay", "0.5", "--wire-seed", "18446744073709551615"},
     {{"tap", "zt0"},
      {"ip", "10.0.0.2"},
      {"pcap", "/tmp/w.pcap"},
      {"control", "/tmp/fifo"},
      {"wire", "2.5% lost, 1% reordered, 0.5 ms, seed 18446744073709551615"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--phy-control", "/tmp/fifo", "--wire-loss", "100", "--wire-reorder", "0",
      "--wire-delay", "10000", "--wire-seed", "0"},
     {{"tap", "zt0"},
      {"ip", "10.0.0.2"},
      {"control", "/tmp/fifo"},
      {"wire", "100% lost, 0% reordered, 10000 ms, seed 0"}}},
    {{"--tap", "zt0", "--ip", "10.0.0.2", "--wire-loss", ".5", "--wire-delay", "3."},
     {{"tap", "zt0"}, {"ip", "10.0.0.2"}, {"wire", "0.5% lost, 0% reordered, 3 ms, seed 1"}}},
    // The chip's own image: no --ip needed, the records kept unless an
    // option of theirs is given; what is not given is the image's own.
    {{"--image", "a.hex", "--tap", "zt0"}, {{"image", "a.hex"}, {"tap", "zt0"}}, true},
    {{"--image", "a.hex", "--tap", "zt0", "--ip", "10.0.0.2", "--gw", "10.0.0.1"},
     {{"image", "a.hex"}, {"tap", "zt0"}, {"ip", "10.0.0.2"}, {"gw", "10.0.0.1"}, {"records", "network"}},
     true},
    {{"--image", "a.hex", "--tap", "zt0", "--mask", "255.0.0.0", "--mac", "02:11:22:33:44:55"},
     {{"image", "a.hex"}, {"tap", "zt0"}, {"mask", "255.0.0.0"}, {"mac", "02:11:22:33:44:55"}, {"records", "network"}},
     true},
    {{"--image", "a.hex", "--tap", "zt0", "--isn-secret", kSecret},
     {{"image", "a.hex"}, {"tap", "zt0"}, {"records", "network"}},
     true},
    // The board's own options are no record's: the records are kept.
    {{"--image", "a.hex", "--tap", "zt0", "--pcap", "w.pcap", "--wire-loss", "1", "--control", "f"},
     {{"image", "a.hex"},
      {"tap", "zt0"},
      {"pcap", "w.pcap"},
      {"control", "f"},
      {"wire", "1% lost, 0% reordered, 0 ms, seed 1"}},
     true},
    {{"--image", "a.hex", "--tap", "zt0", "--no-ping", "--ring", "1460", "--connect", "10.0.0.1:7", "--keepalive",
      "5,2,4", "--zero-copy"},
     {{"image", "a.hex"},
      {"tap", "zt0"},
      {"flags", "no-ping zero-copy"},
      {"ring", "1460"},
      {"connect", "10.0.0.1:7"},
      {"keepalive", "5000,2000,4"},
      {"records", "services"}},
     true},
    {{"--image", "a.hex", "--tap", "zt0", "--baseline-lwip"},
     {{"image", "a.hex"}, {"tap", "zt0"}, {"flags", "ping baseline-lwip"}, {"records", "services"}},
     true},
    {{"--image", "a.hex", "--tap", "zt0", "--ring", "512", "--ip", "10.0.0.2"},
     {{"image", "a.hex"}, {"tap", "zt0"}, {"ip", "10.0.0.2"}, {"ring", "512"}, {"records", "network, services"}},
     true},
    // The device's flash kept in a file, a power cut planned.
    {{"--image", "a.hex", "--tap", "zt0", "--flash-file", "f.bin", "--power-cut-during", "3"},
     {{"image", "a.hex"}, {"tap", "zt0"}, {"flash-file", "f.bin"}, {"power-cut-during", "3"}},
     true},
    // Only the network record and its extension, written as a HEX file.
    {{"--record-hex", "r.hex"}, {{"record-hex", "r.hex"}, {"records", "network"}}, true},
    {{"--record-hex", "r.hex", "--ip", "10.0.0.2", "--mask", "255.255.255.128", "--gw", "10.0.0.1", "--mac",
      "02:aa:bb:cc:dd:ee", "--isn-secret", kSecret},
     {{"record-hex", "r.hex"},
      {"ip", "10.0.0.2"},
      {"mask", "255.255.255.128"},
      {"gw", "10.0.0.1"},
      {"mac", "02:aa:bb:cc:dd:ee"},
      {"records", "network"}},
     true},
};

TEST(BoardOptionsTest, AcceptedOptionsAndWhatTheyMake)
{
  for (const Accepted &c : kAccepted) {
    SCOPED_TRACE(Joined(c.args));
    const Parsed parsed = Parse(c.args);
    ASSERT_EQ(parsed.problem, "");
    Settings expected = Defaults();
    if (c.imageNetwork) {
      for (const auto &[key, value] : kImageNetwork) expected[key] = value;
    }
    for (const auto &[key, value] : c.changed) {
      ASSERT_EQ(expected.count(key), 1u) << "no setting " << key;
      expected[key] = value;
    }
    EXPECT_EQ(Describe(parsed.options), expected);
    // The board has the device's secret, given or drawn.
    const board::BoardOptions &o = parsed.options;
    const std::string secret = Hex(o.isnSecret, sizeof o.isnSecret);
    bool given = false;
    for (const std::string &arg : c.args) given = given || arg == kSecret;
    if (given) {
      EXPECT_EQ(secret, kSecret);
    } else {
      EXPECT_NE(secret, std::string(32, '0')) << "no secret drawn";
    }
  }
}

// Two boards started alike still get secrets of their own.
TEST(BoardOptionsTest, SecretIsDrawnAnewEachTime)
{
  const Parsed first = Parse({"--record-hex", "r.hex"});
  const Parsed second = Parse({"--record-hex", "r.hex"});
  ASSERT_EQ(first.problem, "");
  ASSERT_EQ(second.problem, "");
  EXPECT_NE(Hex(first.options.isnSecret, ISN_SECRET_BYTES), Hex(second.options.isnSecret, ISN_SECRET_BYTES));
}

struct Refused {
  std::vector<std::string> args;
  std::string problem;
};

// Options after the two the native board needs.
std::vector<std::string> Native(std::vector<std::string> more)
{
  std::vector<std::string> args = {"--tap", "zt0", "--ip", "10.0.0.2"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const Refused kRefused[] = {
    {{}, "--tap is required"},
    {{"--ip", "10.0.0.2"}, "--tap is required"},
    {{"--tap", "zt0"}, "--ip is required"},
    {{"--image", "a.hex"}, "--tap is required"},
    // Unknown words, wherever they stand.
    {Native({"--bogus", "1"}), "unknown option --bogus"},
    {Native({"--bogus"}), "unknown option --bogus"},
    {Native({"stray"}), "unknown option stray"},
    {Native({"--ip=10.0.0.3"}), "unknown option --ip=10.0.0.3"},
    {Native({"-ip", "10.0.0.3"}), "unknown option -ip"},
    // A value missing, at the end or before the next option.
    {{"--tap", "zt0", "--ip"}, "--ip needs a value"},
    {{"--tap", "--ip", "10.0.0.2"}, "--tap needs a value"},
    {Native({"--mask", "--no-ping"}), "--mask needs a value"},
    {Native({"--wire-loss"}), "--wire-loss needs a value"},
    {Native({"--keepalive"}), "--keepalive needs a value"},
    {Native({"--connect", "--zero-copy"}), "--connect needs a value"},
    {{"--record-hex"}, "--record-hex needs a value"},
    // The TAP's name: the kernel's length, not cut short to another.
    {{"--tap", "abcdefghijklmnop", "--ip", "10.0.0.2"}, "bad value for --tap: abcdefghijklmnop"},
    {{"--tap", "", "--ip", "10.0.0.2"}, "bad value for --tap: "},
    // Addresses.
    {{"--tap", "zt0", "--ip", "10.0.0"}, "bad value for --ip: 10.0.0"},
    {{"--tap", "zt0", "--ip", "10.0.0.256"}, "bad value for --ip: 10.0.0.256"},
    {{"--tap", "zt0", "--ip", "10.0.0.2 "}, "bad value for --ip: 10.0.0.2 "},
    {{"--tap", "zt0", "--ip", "10.0.0.2.1"}, "bad value for --ip: 10.0.0.2.1"},
    {{"--tap", "zt0", "--ip", "board"}, "bad value for --ip: board"},
    {{"--tap", "zt0", "--ip", ""}, "bad value for --ip: "},
    {Native({"--gw", "10.0.0.x"}), "bad value for --gw: 10.0.0.x"},
    {Native({"--mask", "255.255.255"}), "bad value for --mask: 255.255.255"},
    {Native({"--mask", "255.0.255.0"}), "bad value for --mask: 255.0.255.0"},
    {Native({"--mask", "0.0.0.255"}), "bad value for --mask: 0.0.0.255"},
    {Native({"--mask", "255.255.255.253"}), "bad value for --mask: 255.255.255.253"},
    {Native({"--mac", "02:11:22:33:44"}), "bad value for --mac: 02:11:22:33:44"},
    {Native({"--mac", "02:11:22:33:44:55:66"}), "bad value for --mac: 02:11:22:33:44:55:66"},
    {Native({"--mac", "02:11:22:33:44:5g"}), "bad value for --mac: 02:11:22:33:44:5g"},
    {Native({"--mac", "02:11:22:33:44:555"}), "bad value for --mac: 02:11:22:33:44:555"},
    {Native({"--mac", "02-11-22-33-44-55"}), "bad value for --mac: 02-11-22-33-44-55"},
    {Native({"--mac", "2:11:22:33:44:55"}), "bad value for --mac: 2:11:22:33:44:55"},
    {Native({"--mac", "-1:11:22:33:44:55"}), "bad value for --mac: -1:11:22:33:44:55"},
    {Native({"--mac", " 2:11:22:33:44:55"}), "bad value for --mac:  2:11:22:33:44:55"},
    {Native({"--mac", "02:11:22:33:44:55 "}), "bad value for --mac: 02:11:22:33:44:55 "},
    // A group address is no station's own.
    {Native({"--mac", "01:00:5e:00:00:01"}), "bad value for --mac: 01:00:5e:00:00:01"},
    {Native({"--mac", "ff:ff:ff:ff:ff:ff"}), "bad value for --mac: ff:ff:ff:ff:ff:ff"},
    {Native({"--isn-secret", "0011223344556677889900aabbccddeef"}),
     "bad value for --isn-secret: 0011223344556677889900aabbccddeef"},
    {Native({"--isn-secret", "00112233445566778899aabbccddeef"}),
     "bad value for --isn-secret: 00112233445566778899aabbccddeef"},
    {Native({"--isn-secret", "00112233445566778899aabbccddeefg"}),
     "bad value for --isn-secret: 00112233445566778899aabbccddeefg"},
    {Native({"--connect", "10.0.0.1"}), "bad value for --connect: 10.0.0.1"},
    {Native({"--connect", "10.0.0.1:"}), "bad value for --connect: 10.0.0.1:"},
    {Native({"--connect", "10.0.0.1:0"}), "bad value for --connect: 10.0.0.1:0"},
    {Native({"--connect", "10.0.0.1:65536"}), "bad value for --connect: 10.0.0.1:65536"},
    {Native({"--connect", "10.0.0.1:-7"}), "bad value for --connect: 10.0.0.1:-7"},
    {Native({"--connect", "10.0.0.1:+7"}), "bad value for --connect: 10.0.0.1:+7"},
    {Native({"--connect", "10.0.0.1:7x"}), "bad value for --connect: 10.0.0.1:7x"},
    {Native({"--connect", "10.0.0:7"}), "bad value for --connect: 10.0.0:7"},
    {Native({"--connect", ":7"}), "bad value for --connect: :7"},
    // Numbers: out of range, not a number, not a plain decimal.
    {Native({"--wire-loss", "-1"}), "bad value for --wire-loss: -1"},
    {Native({"--wire-loss", "100.5"}), "bad value for --wire-loss: 100.5"},
    {Native({"--wire-loss", "5%"}), "bad value for --wire-loss: 5%"},
    {Native({"--wire-loss", ""}), "bad value for --wire-loss: "},
    {Native({"--wire-loss", " 5"}), "bad value for --wire-loss:  5"},
    {Native({"--wire-loss", "nan"}), "bad value for --wire-loss: nan"},
    {Native({"--wire-loss", "inf"}), "bad value for --wire-loss: inf"},
    {Native({"--wire-loss", "0x10"}), "bad value for --wire-loss: 0x10"},
    {Native({"--wire-loss", "1e1"}), "bad value for --wire-loss: 1e1"},
    {Native({"--wire-loss", "."}), "bad value for --wire-loss: ."},
    {Native({"--wire-reorder", "101"}), "bad value for --wire-reorder: 101"},
    {Native({"--wire-reorder", "-0"}), "bad value for --wire-reorder: -0"},
    {Native({"--wire-delay", "10000.5"}), "bad value for --wire-delay: 10000.5"},
    {Native({"--wire-delay", "-0.5"}), "bad value for --wire-delay: -0.5"},
    {Native({"--wire-delay", "5ms"}), "bad value for --wire-delay: 5ms"},
    {Native({"--wire-seed", "-1"}), "bad value for --wire-seed: -1"},
    {Native({"--wire-seed", "18446744073709551616"}), "bad value for --wire-seed: 18446744073709551616"},
    {Native({"--wire-seed", "1.5"}), "bad value for --wire-seed: 1.5"},
    {Native({"--wire-seed", "0x10"}), "bad value for --wire-seed: 0x10"},
    {Native({"--wire-seed", ""}), "bad value for --wire-seed: "},
    {Native({"--ring", "0"}), "bad value for --ring: 0"},
    {Native({"--ring", "5841"}), "bad value for --ring: 5841"},
    {Native({"--ring", "1k"}), "bad value for --ring: 1k"},
    {Native({"--ring", "+512"}), "bad value for --ring: +512"},
    {Native({"--keepalive", "0,1,1"}), "bad value for --keepalive: 0,1,1"},
    {Native({"--keepalive", "1,0,1"}), "bad value for --keepalive: 1,0,1"},
    {Native({"--keepalive", "1,1,0"}), "bad value for --keepalive: 1,1,0"},
    {Native({"--keepalive", "86401,1,1"}), "bad value for --keepalive: 86401,1,1"},
    {Native({"--keepalive", "1,8389,1"}), "bad value for --keepalive: 1,8389,1"},
    {Native({"--keepalive", "1,1,256"}), "bad value for --keepalive: 1,1,256"},
    {Native({"--keepalive", "1,1"}), "bad value for --keepalive: 1,1"},
    {Native({"--keepalive", "1,1,1,1"}), "bad value for --keepalive: 1,1,1,1"},
    {Native({"--keepalive", "1,1,1x"}), "bad value for --keepalive: 1,1,1x"},
    {Native({"--keepalive", "1, 1,1"}), "bad value for --keepalive: 1, 1,1"},
    {Native({"--keepalive", "+1,1,1"}), "bad value for --keepalive: +1,1,1"},
    // A negative number once wrapped round to a small one.
    {Native({"--keepalive", "-18446744073709551615,1,1"}), "bad value for --keepalive: -18446744073709551615,1,1"},
    {Native({"--keepalive", ",,"}), "bad value for --keepalive: ,,"},
    // Options that do not go together.
    {Native({"--baseline-lwip", "--connect", "10.0.0.1:7"}),
     "--connect and --zero-copy are the socket library's: not with --baseline-lwip"},
    {Native({"--zero-copy", "--baseline-lwip"}),
     "--connect and --zero-copy are the socket library's: not with --baseline-lwip"},
    {{"--image", "a.hex", "--tap", "zt0", "--baseline-lwip", "--zero-copy"},
     "--connect and --zero-copy are the socket library's: not with --baseline-lwip"},
    {Native({"--flash-file", "f.bin"}),
     "--flash-file and --power-cut-during are the emulated chip's: only with --image"},
    {Native({"--power-cut-during", "2"}),
     "--flash-file and --power-cut-during are the emulated chip's: only with --image"},
    {{"--image", "a.hex", "--tap", "zt0", "--power-cut-during", "0"}, "bad value for --power-cut-during: 0"},
    {{"--image", "a.hex", "--tap", "zt0", "--power-cut-during", "-1"}, "bad value for --power-cut-during: -1"},
    {{"--record-hex", "r.hex", "--tap", "zt0"}, "--record-hex runs nothing: not with --image or --tap"},
    {{"--record-hex", "r.hex", "--image", "a.hex"}, "--record-hex runs nothing: not with --image or --tap"},
    {{"--record-hex", "r.hex", "--pcap", "w.pcap"}, "--pcap: not with --record-hex"},
    {{"--record-hex", "r.hex", "--no-ping"}, "--no-ping: not with --record-hex"},
    {{"--wire-loss", "1", "--record-hex", "r.hex"}, "--wire-loss: not with --record-hex"},
    {{"--record-hex", "r.hex", "--ring", "512"}, "--ring: not with --record-hex"},
    {{"--record-hex", "r.hex", "--control", "f"}, "--control: not with --record-hex"},
    // A bad value is refused even where --record-hex would refuse the option.
    {{"--record-hex", "r.hex", "--mac", "01:00:00:00:00:00"}, "bad value for --mac: 01:00:00:00:00:00"},
};

TEST(BoardOptionsTest, RefusedOptionsAndTheirOneLine)
{
  for (const Refused &c : kRefused) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.problem, c.problem) << Joined(c.args);
    EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << Joined(c.args);
  }
}

// The usage names every option the board takes and no other: each option it
// names is taken (with a value from this table when it needs one), and each
// option taken in the tables above is named.
TEST(BoardOptionsTest, UsageNamesTheOptionsTaken)
{
  // The emulated chip's options come with --image.
  const std::map<std::string, std::vector<std::string>> values = {
      {"--tap", {"zt9"}},
      {"--ip", {"10.0.0.3"}},
      {"--mask", {"255.255.0.0"}},
      {"--gw", {"10.0.0.1"}},
      {"--mac", {"02:00:00:00:00:01"}},
      {"--no-ping", {}},
      {"--control", {"f"}},
      {"--phy-control", {"f"}},
      {"--connect", {"10.0.0.1:7"}},
      {"--baseline-lwip", {}},
      {"--pcap", {"w.pcap"}},
      {"--wire-loss", {"1"}},
      {"--wire-reorder", {"1"}},
      {"--wire-delay", {"1"}},
      {"--wire-seed", {"2"}},
      {"--ring", {"100"}},
      {"--keepalive", {"1,1,1"}},
      {"--zero-copy", {}},
      {"--isn-secret", {kSecret}},
      {"--image", {"a.hex"}},
      {"--record-hex", {"r.hex"}},
      {"--flash-file", {"f.bin", "--image", "a.hex"}},
      {"--power-cut-during", {"2", "--image", "a.hex"}},
  };
  const std::string usage = board::kBoardUsage;
  std::set<std::string> named;
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
    named.insert(it->str());
  for (const std::string &name : named) {
    const auto value = values.find(name);
    ASSERT_NE(value, values.end()) << "the usage names " << name << ", which this test has no value for";
    std::vector<std::string> args = {"--tap", "zt0", "--ip", "10.0.0.2", name};
    args.insert(args.end(), value->second.begin(), value->second.end());
    if (name == "--record-hex") args = {name, value->second[0]};
    EXPECT_EQ(Parse(args).problem, "") << Joined(args);
  }
  for (const Accepted &c : kAccepted)
    for (const std::string &arg : c.args)
      if (arg.rfind("--", 0) == 0) {
        EXPECT_EQ(named.count(arg), 1u) << arg << " is taken but not in the usage";
      }
  EXPECT_EQ(named.size(), values.size());
}

}  // namespace
