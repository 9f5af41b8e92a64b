/*
 * Starts the zm740sock library with the board's options, then drives it pass by pass.
 * FirmwareStart comes first, as it sets up the debug UART, the configuration and the addresses.
 * Each pass runs the library's main task before it fetches and prints events.
 */
#include "SampleFirmware.h"

#include "Debug.h"
#include "zm740sock/zm740sock.h"

#include <cstdio>

namespace board {

namespace {

constexpr UINT32 kSockets = 4;
constexpr UINT32 kRxQueue = 4;
constexpr UINT32 kTxDescriptors = 4;
constexpr UINT32 kPingBit = 1u << 13;

const char *PhyText(UINT8 code)
{
  switch (code) {
  case PHY_STAT_LINK_DOWN: return "link down";
  case PHY_STAT_10_FULL: return "10 Mbit/s full duplex";
  case PHY_STAT_10_HALF: return "10 Mbit/s half duplex";
  case PHY_STAT_100_FULL: return "100 Mbit/s full duplex";
  case PHY_STAT_100_HALF: return "100 Mbit/s half duplex";
  default: return "unknown";
  }
}

}  // namespace

void FirmwareStart(const BoardOptions &options)
{
  Uart_Debug_Init();
  // With ping answered: 4 | 4 << 5 | 4 << 9 | 1 << 13 = 0x2884.
  ZM740NETConfig = kSockets | kRxQueue << 5 | kTxDescriptors << 9 | (options.ping ? kPingBit : 0);
  const ZM740CfgRecord cfg = {1536, 1460, 0, 0, 0};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NET_Init(options.ip, options.gateway, options.mask, options.mac);
  printf("zm740-board: %s up, ping %s\n", ZM740NET_Ntoa(options.ip), options.ping ? "answered" : "ignored");
}

void FirmwarePass()
{
  ZM740NET_MainTask();
  // Fetched once, so that both tests below see the same bits.
  const UINT8 events = ZM740NET_GetGlobalInt();
  if (events & GINT_PHY_CHANGE) {
    const UINT8 code = ZM740NET_GetPHYStatus();
    printf("PHY change: %u (%s)\n", code, PhyText(code));
  }
  if (events & GINT_UNREACH) printf("unreachable report\n");
}

}  // namespace board
