/* Storage of the interface layer, interface set-up and the frame path between
 * the MAC and lwIP. Received frames are copied out of the MAC port into pbufs
 * in the main loop and queued; lwIP takes them in the next step of the main
 * task. */
#include "ZM740Netif.h"

#include "ZM740NetifOutput.h"
#include "ZM740LwipCompat.h"
#include "zm740sock/zm740sock.h"

#include "lwip/init.h"
#include "lwip/timeouts.h"
#include "netif/ethernet.h"

#include <string.h>

ZM740SocketRecord SocketInf[ZM740_MAX_SOCKETS];
volatile UINT32 LocalTime;
struct netif ZM740NetIf;
UINT8 DHCPCtrl[24];

uintptr_t TX_DESC_ADDR;
uintptr_t RX_DESC_ADDR;
uintptr_t RX_BUF_ADDR;
uintptr_t ZM740MACAddr;
volatile ZM740FrameCounters ZM740NetifFrameCounters;

namespace {

constexpr UINT32 kRxQueueSlots = 16;

const ZM740MacPort *Mac;

struct pbuf *RxQueue[kRxQueueSlots];
UINT32 RxHead;
UINT32 RxQueued;
bool LwipStarted;

UINT32 RxQueueCapacity()
{
  // Zero entries would starve the interface: it still takes one frame.
  return RxQueueEntries == 0 ? 1 : RxQueueEntries;
}

void DropQueuedFrames()
{
  while (RxQueued != 0) {
    pbuf_free(RxQueue[RxHead]);
    RxHead = (RxHead + 1) % kRxQueueSlots;
    --RxQueued;
  }
  RxHead = 0;
}

err_t LinkOutput(struct netif *, struct pbuf *p)
{
  if (Mac == nullptr || Mac->transmit == nullptr) return ERR_IF;
  if (p->tot_len > ZM740_MAX_FRAME) return ERR_BUF;
  Mac->transmit(p);
  return ERR_OK;
}

err_t InterfaceInit(struct netif *netif)
{
  netif->name[0] = 'z';
  netif->name[1] = 'm';
  netif->output = ZM740NetifOutput;
  netif->linkoutput = LinkOutput;
  netif->mtu = 1500;
  netif->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_ETHERNET | NETIF_FLAG_LINK_UP;
  low_level_init(netif);
  return ERR_OK;
}

}  // namespace

extern "C" u32_t sys_now(void)
{
  return LocalTime;  // milliseconds: the unit of ZM740NET_TimeIsr's argument
}

extern "C" void InitZM740MAC(void)
{
  ZM740DmaMemory *dma = ZM740NetifDmaArea();
  TX_DESC_ADDR = reinterpret_cast<uintptr_t>(dma->tx_descriptors);
  RX_DESC_ADDR = reinterpret_cast<uintptr_t>(dma->rx_descriptor);
  RX_BUF_ADDR = reinterpret_cast<uintptr_t>(dma->rx_buffer);
  ZM740MACAddr = reinterpret_cast<uintptr_t>(ZM740Inf.MacAddr);
  Mac = ZM740NetifDefaultPort();
  if (Mac != nullptr && Mac->open != nullptr) Mac->open();
}

extern "C" void low_level_init(struct netif *netif)
{
  netif->hwaddr_len = ETH_HWADDR_LEN;
  memcpy(netif->hwaddr, ZM740Inf.MacAddr, ETH_HWADDR_LEN);
  DropQueuedFrames();
}

extern "C" void SetupNetif(void)
{
  if (!LwipStarted) {
    lwip_init();
    LwipStarted = true;
  }
  netif_remove(&ZM740NetIf);  // a second init replaces the interface
  ip4_addr_t address, mask, gateway;
  ZM740IpFromBytes(&address, ZM740Inf.LocalAddr);
  ZM740IpFromBytes(&mask, ZM740Inf.SubnetMask);
  ZM740IpFromBytes(&gateway, ZM740Inf.GatewayAddr);
  netif_add(&ZM740NetIf, &address, &mask, &gateway, nullptr, InterfaceInit, ethernet_input);
  netif_set_default(&ZM740NetIf);
  netif_set_up(&ZM740NetIf);
  netif_set_link_up(&ZM740NetIf);
}

extern "C" void QuaryEthRxDma(void)
{
  if (Mac == nullptr || Mac->receive == nullptr) return;
  while (RxQueued < RxQueueCapacity()) {
    UINT32 length = 0;
    const UINT8 *frame = Mac->receive(&length);
    if (frame == nullptr) return;
    if (length <= ZM740_MAX_FRAME) {
      struct pbuf *p = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(length), PBUF_POOL);
      // The pool is short: the frame waits with the MAC port for the next pass.
      if (p == nullptr) return;
      pbuf_take(p, frame, static_cast<u16_t>(length));
      RxQueue[(RxHead + RxQueued) % kRxQueueSlots] = p;
      ++RxQueued;
    }
    Mac->release();
  }
}

extern "C" void ethernetif_input(struct netif *netif)
{
  while (RxQueued != 0) {
    struct pbuf *p = RxQueue[RxHead];
    RxHead = (RxHead + 1) % kRxQueueSlots;
    --RxQueued;
    if (netif->input(p, netif) != ERR_OK) pbuf_free(p);
  }
}

extern "C" void LwIPPeriodicHandle(void)
{
  ZM740NetifIsnNotePass();
  sys_check_timeouts();
  ZM740NetifExpireHalfOpen();
  ZM740NetifNoteTcpStates();
}
