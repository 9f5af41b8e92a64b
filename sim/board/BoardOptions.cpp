#include "BoardOptions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sys/random.h>

namespace board {

const char kBoardUsage[] =
    "usage: zm740-board --tap IFNAME --ip A.B.C.D [--mask M] [--gw G] [--mac XX:XX:XX:XX:XX:XX]\n"
    "                   [--no-ping] [--control FIFO] [--connect A.B.C.D:PORT] [--baseline-lwip]\n"
    "                   [--pcap FILE] [--wire-loss P] [--wire-reorder P] [--wire-delay MS]\n"
    "                   [--wire-seed N] [--ring BYTES] [--keepalive IDLE,INTERVAL,COUNT] [--zero-copy]\n"
    "                   [--isn-secret HEX32]\n"
    "       zm740-board --image FILE --tap IFNAME [the options above, --ip optional]\n"
    "       zm740-board --record-hex FILE [--ip A.B.C.D] [--mask M] [--gw G] [--mac ...]\n"
    "                   [--isn-secret HEX32]\n"
    "Runs the sample firmware on the virtual board, wired to the TAP device IFNAME,\n"
    "until SIGTERM or SIGINT: TCP 7 echo, UDP 7 echo, TCP 9 discard, TCP 19 source.\n"
    "Lines written to FIFO (--phy-control is the same option) are commands:\n"
    "  down | 10half | 10full | 100half | 100full   the PHY's link\n"
    "  disconnect | reset                           every TCP connection, in order or by reset\n"
    "  udp-send A.B.C.D PORT LEN                    LEN pattern bytes from UDP port 7\n"
    "  pools                                        lwIP's pool entries in use\n"
    "  stop                                         the pools settle, then the board ends\n"
    "With --image, the board's emulated chip runs FILE (Intel HEX if named .hex, else\n"
    "a flat binary from address 0), with --ip/--mask/--gw/--mac written into its\n"
    "configuration record (the image's defaults for those not given) and the\n"
    "services' options into its services' record (when any is given). The FIFO's\n"
    "lines other than the link's are typed at its UART1, \"stop\" first at SIGTERM.\n"
    "With --record-hex, the board writes that record as an Intel HEX file for the\n"
    "flash's record slot (a programmer's or imgmerge's Lib slot) and exits.\n"
    "--isn-secret gives the device's secret for its TCP initial sequence numbers\n"
    "(32 hexadecimal digits); without it one is drawn from the host's random source.\n"
    "The record carries it (with --image, giving it writes the record).\n";

namespace {

constexpr unsigned long kMsPerSecond = 1000;

bool ParseAddress(const char *text, std::uint8_t out[4])
{
  struct in_addr address;
  if (inet_pton(AF_INET, text, &address) != 1) return false;
  std::memcpy(out, &address.s_addr, 4);
  return true;
}

// Any bits set in a row from the top: the board's subnet.
bool ParseMask(const char *text, std::uint8_t out[4])
{
  std::uint8_t mask[4];
  if (!ParseAddress(text, mask)) return false;
  const std::uint32_t hosts =
      ~((std::uint32_t{mask[0]} << 24) | (std::uint32_t{mask[1]} << 16) | (std::uint32_t{mask[2]} << 8) | mask[3]);
  if ((hosts & (hosts + 1)) != 0) return false;
  std::memcpy(out, mask, sizeof mask);
  return true;
}

bool IsHexDigit(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// XX:XX:XX:XX:XX:XX, a station's own: not a group address (the first byte's
// lowest bit), which no frame may come from.
bool ParseMac(const char *text, std::uint8_t out[6])
{
  if (std::strlen(text) != 17) return false;
  std::uint8_t mac[6];
  for (int i = 0; i < 6; ++i) {
    const char *pair = text + 3 * i;
    if (!IsHexDigit(pair[0]) || !IsHexDigit(pair[1]) || (i < 5 && pair[2] != ':')) return false;
    const char digits[3] = {pair[0], pair[1], '\0'};
    mac[i] = static_cast<std::uint8_t>(std::strtoul(digits, nullptr, 16));
  }
  if ((mac[0] & 1) != 0) return false;
  std::memcpy(out, mac, sizeof mac);
  return true;
}

// Cut short by the kernel, a longer name would be another device's.
bool ParseInterface(const char *text, std::string &out)
{
  const std::size_t length = std::strlen(text);
  if (length == 0 || length >= IFNAMSIZ) return false;
  out = text;
  return true;
}

bool ParseSecret(const char *text, std::uint8_t out[emu::kIsnSecretBytes])
{
  const std::size_t length = std::strlen(text);
  if (length != 2 * emu::kIsnSecretBytes || std::strspn(text, "0123456789abcdefABCDEF") != length) return false;
  for (std::size_t i = 0; i < emu::kIsnSecretBytes; ++i) {
    const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
    out[i] = static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16));
  }
  return true;
}

// What a device's record gets when it is made: the host's random bytes.
std::string DrawSecret(std::uint8_t out[emu::kIsnSecretBytes])
{
  const ssize_t drawn = getrandom(out, emu::kIsnSecretBytes, 0);
  if (drawn == static_cast<ssize_t>(emu::kIsnSecretBytes)) return "";
  return std::string("cannot draw the ISN secret from the host's random source: ") +
         (drawn < 0 ? std::strerror(errno) : "too few bytes");
}

bool ParseNumber(const char *text, unsigned long low, unsigned long high, unsigned long &out)
{
  char *end;
  errno = 0;
  out = std::strtoul(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0 && out >= low && out <= high;
}

// Plain decimals only: strtod alone also takes signs, spaces, hex, exponents, inf and nan.
bool ParseDecimal(const char *text, double high, double &out)
{
  const std::size_t length = std::strlen(text);
  if (length == 0 || std::strspn(text, "0123456789.") != length) return false;
  char *end;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out >= 0 && out <= high;
}

bool ParsePercent(const char *text, double &out)
{
  return ParseDecimal(text, 100, out);
}

bool ParseMilliseconds(const char *text, double &out)
{
  return ParseDecimal(text, 10000, out);
}

bool ParsePeer(const char *text, SampleSettings &firmware)
{
  const char *colon = std::strrchr(text, ':');
  unsigned long port;
  if (colon == nullptr || !ParseNumber(colon + 1, 1, 65535, port)) return false;
  const std::string address(text, colon);
  if (!ParseAddress(address.c_str(), firmware.ConnectAddr)) return false;
  firmware.ConnectPort = static_cast<UINT16>(port);
  firmware.Connect = 1;
  return true;
}

// IDLE,INTERVAL,COUNT, each as ParseNumber takes it (sscanf's %lu took
// spaces and signs, and wrapped a negative number round to a small one).
bool ParseKeepAlive(const char *text, SampleSettings &firmware)
{
  const char *first = std::strchr(text, ',');
  const char *second = first == nullptr ? nullptr : std::strchr(first + 1, ',');
  if (second == nullptr) return false;
  const std::string idleText(text, first), intervalText(first + 1, second);
  unsigned long idle, interval, count;
  if (!ParseNumber(idleText.c_str(), 1, 86400, idle) || !ParseNumber(intervalText.c_str(), 1, 8388, interval) ||
      !ParseNumber(second + 1, 1, 255, count))
    return false;
  firmware.KeepAlive = 1;
  firmware.KeepIdleMs = static_cast<UINT32>(idle * kMsPerSecond);
  firmware.KeepIntervalMs = static_cast<UINT32>(interval * kMsPerSecond);
  firmware.KeepCount = static_cast<UINT32>(count);
  return true;
}

enum NetworkOption { kIp, kMask, kGateway, kMac, kIsnSecret, kNetworkOptions };

bool TakesValue(const std::string &name)
{
  static const char *const kValued[] = {"--tap", "--ip", "--mask", "--gw", "--mac", "--isn-secret",
                                        "--image", "--record-hex", "--control", "--phy-control", "--connect",
                                        "--pcap", "--wire-loss", "--wire-reorder", "--wire-delay", "--wire-seed",
                                        "--ring", "--keepalive"};
  for (const char *valued : kValued)
    if (name == valued) return true;
  return false;
}

// The emulated chip's configuration record: what was given, the image's
// defaults for the rest, and the device's secret.
void ChooseImageConfig(const BoardOptions &options, const bool given[kNetworkOptions], emu::NetworkConfig &config)
{
  const SampleSettings &firmware = options.firmware;
  config = emu::kImageDefaults;
  if (given[kIp]) std::memcpy(config.ip, firmware.Ip, sizeof config.ip);
  if (given[kMask]) std::memcpy(config.mask, firmware.Mask, sizeof config.mask);
  if (given[kGateway]) std::memcpy(config.gateway, firmware.Gateway, sizeof config.gateway);
  if (given[kMac]) std::memcpy(config.mac, firmware.Mac, sizeof config.mac);
  std::memcpy(config.isnSecret, options.isnSecret, sizeof config.isnSecret);
}

// The services' record for the emulated chip, from the same settings.
void ChooseServices(const SampleSettings &firmware, emu::ServiceConfig &services)
{
  services.noPing = !firmware.Ping;
  services.zeroCopy = firmware.ZeroCopy;
  services.baselineLwip = firmware.BaselineLwip;
  services.connect = firmware.Connect;
  std::memcpy(services.connectAddress, firmware.ConnectAddr, sizeof services.connectAddress);
  services.connectPort = firmware.ConnectPort;
  services.ringBytes = firmware.RingBytes;
  services.keepAlive = firmware.KeepAlive;
  services.keepIdleMs = firmware.KeepIdleMs;
  services.keepIntervalMs = firmware.KeepIntervalMs;
  services.keepCount = firmware.KeepCount;
}

}  // namespace

std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options)
{
  SampleSettings &firmware = options.firmware;
  // Mask and MAC as the chip image's own defaults: one board, two builds.
  std::memcpy(firmware.Mask, emu::kImageDefaults.mask, sizeof firmware.Mask);
  std::memcpy(firmware.Mac, emu::kImageDefaults.mac, sizeof firmware.Mac);
  firmware.Ping = 1;
  firmware.RingBytes = SAMPLE_RING_MAX;
  bool given[kNetworkOptions] = {};
  bool servicesGiven = false;  // an option of the services, for --image's record
  std::string boardOnly;       // an option --record-hex takes no part in
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const bool network =
        name == "--ip" || name == "--mask" || name == "--gw" || name == "--mac" || name == "--isn-secret";
    const bool board = name == "--tap" || name == "--pcap" || name == "--image" || name == "--record-hex" ||
                       name == "--control" || name == "--phy-control" || name.rfind("--wire-", 0) == 0;
    if (!network && !board) servicesGiven = true;
    if (!network && name != "--record-hex") boardOnly = name;
    if (name == "--no-ping") {
      firmware.Ping = 0;
      continue;
    }
    if (name == "--baseline-lwip") {
      firmware.BaselineLwip = 1;
      continue;
    }
    if (name == "--zero-copy") {
      firmware.ZeroCopy = 1;
      continue;
    }
    if (!TakesValue(name)) return "unknown option " + name;
    // The next option is no value: "--tap --ip A" lacks the TAP's name.
    if (i + 1 == argc || std::strncmp(argv[i + 1], "--", 2) == 0) return name + " needs a value";
    const char *value = argv[++i];
    bool ok = true;
    unsigned long number = 0;
    if (name == "--tap") {
      ok = ParseInterface(value, options.host.tap);
    } else if (name == "--ip") {
      ok = given[kIp] = ParseAddress(value, firmware.Ip);
    } else if (name == "--mask") {
      ok = given[kMask] = ParseMask(value, firmware.Mask);
    } else if (name == "--gw") {
      ok = given[kGateway] = ParseAddress(value, firmware.Gateway);
    } else if (name == "--mac") {
      ok = given[kMac] = ParseMac(value, firmware.Mac);
    } else if (name == "--isn-secret") {
      ok = given[kIsnSecret] = ParseSecret(value, options.isnSecret);
    } else if (name == "--image") {
      options.image = value;
    } else if (name == "--record-hex") {
      options.recordHex = value;
    } else if (name == "--control" || name == "--phy-control") {
      options.host.control = value;
    } else if (name == "--connect") {
      ok = ParsePeer(value, firmware);
    } else if (name == "--pcap") {
      options.host.pcap = value;
    } else if (name == "--wire-loss") {
      ok = ParsePercent(value, options.host.wire.lossPercent);
    } else if (name == "--wire-reorder") {
      ok = ParsePercent(value, options.host.wire.reorderPercent);
    } else if (name == "--wire-delay") {
      ok = ParseMilliseconds(value, options.host.wire.delayMs);
    } else if (name == "--wire-seed") {
      ok = ParseNumber(value, 0, ~0ul, number);
      options.host.wire.seed = number;
    } else if (name == "--ring") {
      ok = ParseNumber(value, 1, SAMPLE_RING_MAX, number);
      firmware.RingBytes = static_cast<UINT32>(number);
    } else if (name == "--keepalive") {
      ok = ParseKeepAlive(value, firmware);
    }
    if (!ok) return "bad value for " + name + ": " + value;
  }
  if (!given[kIsnSecret]) {
    const std::string problem = DrawSecret(options.isnSecret);
    if (!problem.empty()) return problem;
  }
  if (!options.recordHex.empty()) {
    if (!options.image.empty() || !options.host.tap.empty())
      return "--record-hex runs nothing: not with --image or --tap";
    if (!boardOnly.empty()) return boardOnly + ": not with --record-hex";
    ChooseImageConfig(options, given, options.config);
    return "";
  }
  if (options.host.tap.empty()) return "--tap is required";
  if (firmware.BaselineLwip && (firmware.Connect || firmware.ZeroCopy))
    return "--connect and --zero-copy are the socket library's: not with --baseline-lwip";
  if (!options.image.empty()) {
    options.writeServices = servicesGiven;
    ChooseServices(firmware, options.services);
    options.writeConfig = given[kIp] || given[kMask] || given[kGateway] || given[kMac] || given[kIsnSecret];
    ChooseImageConfig(options, given, options.config);
    return "";
  }
  if (!given[kIp]) return "--ip is required";
  return "";
}

}  // namespace board
