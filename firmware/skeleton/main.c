/* The skeleton of firmware of one's own on zm740sock, in C: a UDP echo on
 * port 7. Built against an installed prefix (cmake --install build/arm),
 * with the chip's start-up, linker script, system calls and board support
 * from PREFIX/share/zm740/chip; see the README. The field upgrade over TFTP
 * is two calls and two more socket slots. */
#include "BoardSupport.h"
#include "Debug.h"
#include "UpgradeService.h"
#include "zm740sock/zm740sock.h"

#include <stdio.h>
#include <string.h>

#define SOCKETS        (1 + UPGRADE_SOCKETS)
#define RX_PER_PASS    4
#define TX_DESCRIPTORS 4
#define PING_ANSWERED  (1u << 13)

static UINT8 udpRing[1472];

/* A datagram came: back to its sender, unchanged. */
static void Echo(ZM740SocketRecord *sock, UINT32 addr, UINT16 port, UINT8 *data, UINT32 len)
{
  UINT8 to[4];
  (void)sock;
  memcpy(to, &addr, sizeof to); /* the sender's address as it lay in memory */
  ZM740NET_SocketUdpSendTo(0, data, &len, to, port);
}

int main(void)
{
  static const UINT8 ip[4] = {10, 77, 0, 2}, gateway[4] = {10, 77, 0, 1}, mask[4] = {255, 255, 255, 0};
  static const UINT8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  static const ZM740CfgRecord cfg = {1536, 1460, 0, 0, CFG_TCP_COPY_LOOP};
  ZM740SocketRecord udp;
  UINT8 id;

  Uart_Debug_Init();
  BoardEnableInterrupts(); /* the driver's first sends wait for their interrupts */
  ZM740NETConfig = SOCKETS | RX_PER_PASS << 5 | TX_DESCRIPTORS << 9 | PING_ANSWERED;
  ZM740NET_ConfigLIB(&cfg);
  ZM740NET_Init(ip, gateway, mask, mac);

  memset(&udp, 0, sizeof udp);
  udp.Protocol = PROTO_UDP;
  udp.LocalPort = 7;
  memset(udp.RemoteAddr, 0xFF, sizeof udp.RemoteAddr); /* from anyone */
  udp.RingStart = udpRing;
  udp.RingSize = sizeof udpRing;
  udp.EventHandler = Echo;
  if (ZM740NET_SocketCreat(&id, &udp) != NET_OK) printf("skeleton: no UDP socket\n");
  if (UpgradeServiceStart(1, 0, NULL) != NET_OK) printf("skeleton: no upgrade service\n");
  printf("skeleton: %s up\n", ZM740NET_Ntoa(ip));

  for (;;) {
    ZM740NET_MainTask(); /* events and data arrive through it */
    UpgradeServicePoll();
  }
}
