#include "BoardOptions.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace board {

const char kBoardUsage[] =
    "usage: zm740-board --tap IFNAME --ip A.B.C.D [--mask M] [--gw G] [--mac XX:XX:XX:XX:XX:XX]\n"
    "                   [--no-ping] [--phy-control FIFO]\n"
    "Runs the sample firmware on the virtual board, wired to the TAP device IFNAME,\n"
    "until SIGTERM or SIGINT. Lines written to FIFO change the PHY:\n"
    "  down | 10half | 10full | 100half | 100full\n";

namespace {

bool ParseAddress(const char *text, std::uint8_t out[4])
{
  struct in_addr address;
  if (inet_pton(AF_INET, text, &address) != 1) return false;
  std::memcpy(out, &address.s_addr, 4);
  return true;
}

bool ParseMac(const char *text, std::uint8_t out[6])
{
  unsigned b[6];
  char tail;
  if (std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6) return false;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(b[i]);
  return true;
}

}  // namespace

std::string ParseBoardOptions(int argc, char **argv, BoardOptions &options)
{
  bool haveIp = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--no-ping") {
      options.ping = false;
      continue;
    }
    if (i + 1 == argc) return name + " needs a value";
    const char *value = argv[++i];
    bool ok = true;
    if (name == "--tap") {
      options.tap = value;
    } else if (name == "--ip") {
      ok = haveIp = ParseAddress(value, options.ip);
    } else if (name == "--mask") {
      ok = ParseAddress(value, options.mask);
    } else if (name == "--gw") {
      ok = ParseAddress(value, options.gateway);
    } else if (name == "--mac") {
      ok = ParseMac(value, options.mac);
    } else if (name == "--phy-control") {
      options.phyControl = value;
    } else {
      return "unknown option " + name;
    }
    if (!ok) return "bad value for " + name + ": " + value;
  }
  if (options.tap.empty()) return "--tap is required";
  if (!haveIp) return "--ip is required";
  return "";
}

}  // namespace board
