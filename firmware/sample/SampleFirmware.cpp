/* The sample firmware's frame: start, the main loop's pass with the board's
 * own events (PHY, unreachable reports), and the commands, each handed to the
 * socket-library services or to their lwIP twins. */
#include "SampleFirmware.h"

#include "Debug.h"
#include "DebugLines.h"
#include "LwipServices.h"
#include "Pattern.h"
#include "SamplePlan.h"
#include "SockServices.h"
#include "zm740sock/zm740sock.h"

#include <string.h>

namespace {

bool Baseline;

const char *PhyText(UINT8 code)
{
  switch (code) {
    case PHY_STAT_LINK_DOWN:
      return "link down";
    case PHY_STAT_10_FULL:
      return "10 Mbit/s full duplex";
    case PHY_STAT_10_HALF:
      return "10 Mbit/s half duplex";
    case PHY_STAT_100_FULL:
      return "100 Mbit/s full duplex";
    case PHY_STAT_100_HALF:
      return "100 Mbit/s half duplex";
    default:
      return "unknown";
  }
}

void ReportUnreachable()
{
  // UnreachArg2 is the refused datagram's destination as it lay in memory.
  const UINT32 destination = ZM740Inf.UnreachArg2;
  DebugLinesPrintf("unreachable report: code %lu, to %s port %lu from port %lu\n",
                   static_cast<unsigned long>(ZM740Inf.UnreachArg1),
                   ZM740NET_Ntoa(reinterpret_cast<const UINT8 *>(&destination)),
                   static_cast<unsigned long>(ZM740Inf.UnreachArg3), static_cast<unsigned long>(ZM740Inf.UnreachArg4));
}

// The library drops a datagram to a next hop it has not resolved: the gateway
// (the usual peer) is asked for its hardware address from the start, again
// every 100 ms until it answers (a peer whose link has just come up may not
// answer the first request), at most 50 times.
constexpr UINT32 kGatewayAskEveryMs = 100;
constexpr UINT32 kGatewayAsks = 50;

struct GatewayResolution {
  UINT8 address[4];
  UINT32 asksLeft;
  UINT32 nextAsk;  // LocalTime
};

GatewayResolution Gateway;

void ResolveGateway()
{
  if (Gateway.asksLeft == 0 || static_cast<INT32>(LocalTime - Gateway.nextAsk) < 0) return;
  // Known: nothing more to ask. Else the library has sent a request.
  if (ZM740NET_ResolveHwAddr(Gateway.address) == NET_OK) {
    Gateway.asksLeft = 0;
    return;
  }
  --Gateway.asksLeft;
  Gateway.nextAsk = LocalTime + kGatewayAskEveryMs;
}

void ReportBoardEvents()
{
  const UINT8 events = ZM740NET_GetGlobalInt();
  if (events & GINT_PHY_CHANGE) {
    const UINT8 code = ZM740NET_GetPHYStatus();
    DebugLinesPrintf("PHY change: %u (%s)\n", code, PhyText(code));
  }
  if (events & GINT_UNREACH) ReportUnreachable();
}

}  // namespace

extern "C" void SampleStart(const SampleSettings *settings)
{
  Uart_Debug_Init();
  DebugLinesPrintf("sample firmware %u.%u\n", kSampleMajor, kSampleMinor);
  Baseline = settings->BaselineLwip != 0;
  if (Baseline) {
    LwipStart(settings);
  } else {
    SockStart(settings);
  }
  static const UINT8 kNoGateway[4] = {0, 0, 0, 0};
  memcpy(Gateway.address, settings->Gateway, sizeof Gateway.address);
  Gateway.asksLeft = memcmp(Gateway.address, kNoGateway, sizeof kNoGateway) == 0 ? 0 : kGatewayAsks;
  Gateway.nextAsk = LocalTime;
  ResolveGateway();
  DebugLinesPrintf("sample: %s up, ping %s\n", ZM740NET_Ntoa(settings->Ip), settings->Ping ? "answered" : "ignored");
}

extern "C" UINT8 SamplePass(void)
{
  const bool workLeft = Baseline ? LwipPass() : SockPass();
  ResolveGateway();
  ReportBoardEvents();
  // Lines waiting for UART1 keep the loop passing: the next pass sends the next character.
  const bool linesLeft = DebugLinesSend() != 0;
  return workLeft || linesLeft ? 1 : 0;
}

extern "C" void SampleDisconnectAll(void)
{
  if (Baseline) {
    LwipDisconnectAll();
  } else {
    SockDisconnectAll();
  }
}

extern "C" void SampleResetAll(void)
{
  if (Baseline) {
    LwipResetAll();
  } else {
    SockResetAll();
  }
}

extern "C" void SampleUdpSend(const UINT8 *addr, UINT16 port, UINT32 len)
{
  // The persistent send is the socket library's: the lwIP twin has none.
  if (Baseline) {
    DebugLinesPrintf("udp-send: not served by the lwIP baseline\n");
    return;
  }
  SockUdpSend(addr, port, len);
}

extern "C" UINT32 SamplePatternBytes(void)
{
  return kPatternBytes;
}
