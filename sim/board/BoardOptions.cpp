#include "BoardOptions.h"

#include "NetConfig.h"
#include "SampleNetConfig.h"
#include "ServiceRecord.h"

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
    "                   [--flash-file FLASH] [--power-cut-during N]\n"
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
    "--flash-file keeps the device's flash in FLASH across runs: it starts from FLASH\n"
    "when that exists (FILE and the records are then not written), else FLASH is made\n"
    "from them; every erase and program is written back. --power-cut-during N cuts\n"
    "the power during the board's Nth flash operation (a sector erase, or a program\n"
    "of up to 1 KiB; counted from 1 since the board started), which is left cut\n"
    "short, and the chip starts again from reset; the exit line counts them.\n"
    "A FIFO line \"chip-reset\" resets the emulated chip as its reset pin would.\n"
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

bool ParseSecret(const char *text, std::uint8_t out[ISN_SECRET_BYTES])
{
  const std::size_t length = std::strlen(text);
  if (length != 2 * ISN_SECRET_BYTES || std::strspn(text, "0123456789abcdefABCDEF") != length) return false;
  for (std::size_t i = 0; i < ISN_SECRET_BYTES; ++i) {
    const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
    out[i] = static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16));
  }
  return true;
}

// What a device's record gets when it is made: the host's random bytes.
std::string DrawSecret(std::uint8_t out[ISN_SECRET_BYTES])
{
  const ssize_t drawn = getrandom(out, ISN_SECRET_BYTES, 0);
  if (drawn == static_cast<ssize_t>(ISN_SECRET_BYTES)) return "";
  return std::string("cannot draw the ISN secret from the host's random source: ") +
         (drawn < 0 ? std::strerror(errno) : "too few bytes");
}

// Writes `out` even when the text is refused, so a caller has to look at the result before relying
// on the number.
bool ParseNumber(const char *text, unsigned long low, unsigned long high, unsigned long &out)
{
  char *end;
  errno = 0;
  out = std::strtoul(text, &end, 10);
  // strtoul by itself accepts leading blanks and a sign, and would wrap "-1" to a huge value; the
  // test of the first character refuses these. errno catches numbers too large for the type.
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
  // Set last, so that a peer is marked as wanted only once both its address and its port have
  // parsed.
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

// What the options read so far have given.
struct Reading {
  explicit Reading(BoardOptions &into) : options(into) {}
  BoardOptions &options;
  bool ipGiven = false;
  bool gatewayGiven = false;
  bool secretGiven = false;
  bool networkGiven = false;  // an option of the network record or its extension
  bool servicesGiven = false;  // an option of the services' record
  std::string notWithRecordHex;  // the last option --record-hex takes no part in
};

// Where an option's setting goes: into one of the image's records, or the
// board's own (--record-hex is neither and goes with the network record's).
enum class Part { kNetworkRecord, kServicesRecord, kBoard, kRecordHex };

struct Option {
  const char *name;
  Part part;
  bool takesValue;  // else a flag, handed a null value
  // Takes the option's value; false when it is a bad one.
  bool (*take)(const char *value, Reading &reading);
};

// Every option the board takes, each held once.
const Option kOptions[] = {
    {"--tap", Part::kBoard, true,
     [](const char *value, Reading &r) { return ParseInterface(value, r.options.host.tap); }},
    {"--ip", Part::kNetworkRecord, true,
     [](const char *value, Reading &r) { return r.ipGiven = ParseAddress(value, r.options.firmware.Ip); }},
    {"--mask", Part::kNetworkRecord, true,
     [](const char *value, Reading &r) { return ParseMask(value, r.options.firmware.Mask); }},
    {"--gw", Part::kNetworkRecord, true,
     [](const char *value, Reading &r) { return r.gatewayGiven = ParseAddress(value, r.options.firmware.Gateway); }},
    {"--mac", Part::kNetworkRecord, true,
     [](const char *value, Reading &r) { return ParseMac(value, r.options.firmware.Mac); }},
    {"--isn-secret", Part::kNetworkRecord, true,
     [](const char *value, Reading &r) { return r.secretGiven = ParseSecret(value, r.options.isnSecret); }},
    {"--image", Part::kBoard, true,
     [](const char *value, Reading &r) {
       r.options.image = value;
       return true;
     }},
    {"--flash-file", Part::kBoard, true,
     [](const char *value, Reading &r) {
       r.options.flashFile = value;
       return true;
     }},
    {"--power-cut-during", Part::kBoard, true,
     [](const char *value, Reading &r) {
       unsigned long operation = 0;
       if (!ParseNumber(value, 1, ~0ul, operation)) return false;
       r.options.powerCutDuring = operation;
       return true;
     }},
    {"--record-hex", Part::kRecordHex, true,
     [](const char *value, Reading &r) {
       r.options.recordHex = value;
       return true;
     }},
    {"--control", Part::kBoard, true,
     [](const char *value, Reading &r) {
       r.options.host.control = value;
       return true;
     }},
    {"--phy-control", Part::kBoard, true,
     [](const char *value, Reading &r) {
       r.options.host.control = value;
       return true;
     }},
    {"--pcap", Part::kBoard, true,
     [](const char *value, Reading &r) {
       r.options.host.pcap = value;
       return true;
     }},
    {"--wire-loss", Part::kBoard, true,
     [](const char *value, Reading &r) { return ParsePercent(value, r.options.host.wire.lossPercent); }},
    {"--wire-reorder", Part::kBoard, true,
     [](const char *value, Reading &r) { return ParsePercent(value, r.options.host.wire.reorderPercent); }},
    {"--wire-delay", Part::kBoard, true,
     [](const char *value, Reading &r) { return ParseMilliseconds(value, r.options.host.wire.delayMs); }},
    {"--wire-seed", Part::kBoard, true,
     [](const char *value, Reading &r) {
       unsigned long seed = 0;
       if (!ParseNumber(value, 0, ~0ul, seed)) return false;
       r.options.host.wire.seed = seed;
       return true;
     }},
    {"--no-ping", Part::kServicesRecord, false,
     [](const char *, Reading &r) {
       r.options.firmware.Ping = 0;
       return true;
     }},
    {"--baseline-lwip", Part::kServicesRecord, false,
     [](const char *, Reading &r) {
       r.options.firmware.BaselineLwip = 1;
       return true;
     }},
    {"--zero-copy", Part::kServicesRecord, false,
     [](const char *, Reading &r) {
       r.options.firmware.ZeroCopy = 1;
       return true;
     }},
    {"--connect", Part::kServicesRecord, true,
     [](const char *value, Reading &r) { return ParsePeer(value, r.options.firmware); }},
    {"--ring", Part::kServicesRecord, true,
     [](const char *value, Reading &r) {
       unsigned long ring = 0;
       if (!ParseNumber(value, 1, SAMPLE_RING_MAX, ring)) return false;
       r.options.firmware.RingBytes = static_cast<UINT32>(ring);
       return true;
     }},
    {"--keepalive", Part::kServicesRecord, true,
     [](const char *value, Reading &r) { return ParseKeepAlive(value, r.options.firmware); }},
};

const Option *FindOption(const std::string &name)
{
  for (const Option &option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options)
{
  SampleSettings &firmware = options.firmware;
  // The records' own defaults: one board, two builds.
  SampleNetConfigRead(&NetConfigDefaults, &firmware);
  ServiceRecordDefaults(&firmware);
  Reading reading(options);
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const Option *option = FindOption(name);
    if (option == nullptr) return "unknown option " + name;
    const char *value = nullptr;
    if (option->takesValue) {
      // The next option is no value: "--tap --ip A" lacks the TAP's name.
      if (i + 1 == argc || std::strncmp(argv[i + 1], "--", 2) == 0) return name + " needs a value";
      value = argv[++i];
    }
    if (!option->take(value, reading)) return "bad value for " + name + ": " + (value != nullptr ? value : "");
    reading.networkGiven = reading.networkGiven || option->part == Part::kNetworkRecord;
    reading.servicesGiven = reading.servicesGiven || option->part == Part::kServicesRecord;
    if (option->part == Part::kServicesRecord || option->part == Part::kBoard) reading.notWithRecordHex = name;
  }
  if (!reading.secretGiven) {
    const std::string problem = DrawSecret(options.isnSecret);
    if (!problem.empty()) return problem;
  }
  if (!options.recordHex.empty()) {
    if (!options.image.empty() || !options.host.tap.empty())
      return "--record-hex runs nothing: not with --image or --tap";
    if (!reading.notWithRecordHex.empty()) return reading.notWithRecordHex + ": not with --record-hex";
    options.writeNetwork = true;
    return "";
  }
  if (options.host.tap.empty()) return "--tap is required";
  if (firmware.BaselineLwip && (firmware.Connect || firmware.ZeroCopy))
    return "--connect and --zero-copy are the socket library's: not with --baseline-lwip";
  if (!options.image.empty()) {
    options.writeNetwork = reading.networkGiven;
    options.writeServices = reading.servicesGiven;
    return "";
  }
  if (!options.flashFile.empty() || options.powerCutDuring != 0)
    return "--flash-file and --power-cut-during are the emulated chip's: only with --image";
  if (!reading.ipGiven) return "--ip is required";
  // The image's record has a gateway by default; the native board none unless given.
  if (!reading.gatewayGiven) std::memset(firmware.Gateway, 0, sizeof firmware.Gateway);
  return "";
}

}  // namespace board
