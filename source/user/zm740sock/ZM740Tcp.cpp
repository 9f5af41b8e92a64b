/* TCP connections: connect, listen and accept, the application's end of a
 * connection, per-connection settings and the queue of unacknowledged data. */
#include "ZM740SockLwip.h"

#include "ZM740Slot.h"
#include "ZM740Netif.h"

#include "lwip/ip.h"

#include <string.h>

namespace {

constexpr UINT8 kListenBacklog = 255;
constexpr u8_t kPollEverySlowTick = 1;
constexpr UINT32 kLongestUnackList = 255;
// lwIP counts sent probes in 8 bits and adds idle + count x interval in 32.
constexpr UINT32 kLongestKeepIdle = 0x7FFFFFFF;  // ms, 24.8 days
constexpr UINT32 kLongestKeepInterval = 0x7FFFFF;  // ms, 2.3 hours
constexpr UINT32 kMostKeepProbes = 255;
static_assert(0xFFFFFFFFull - kLongestKeepIdle >= 1ull * kMostKeepProbes * kLongestKeepInterval,
              "keep-alive limits fit lwIP's arithmetic");

ZM740SocketRecord *Slot(UINT32 index)
{
  return &SocketInf[index];
}

UINT8 NotOpenOrBadIndex(UINT32 index)
{
  return index >= SocketNum ? NET_ERR_BAD_ARGUMENT : NET_ERR_NOT_OPEN;
}

void ListenToConnection(struct tcp_pcb *pcb, ZM740SocketRecord *slot)
{
  tcp_arg(pcb, slot);
  tcp_recv(pcb, ZM740SocketTCPReceive);
  tcp_sent(pcb, LwipTCPSendCallBack);
  tcp_poll(pcb, LwipTCPPollCallBack, kPollEverySlowTick);
}

UINT8 CountSegments(const struct tcp_seg *seg, UINT32 count)
{
  for (; seg != nullptr; seg = seg->next) ++count;
  return static_cast<UINT8>(count);
}

// The lwIP block of an open slot, for the settings every kind of block shares.
struct ip_pcb *OpenBlock(UINT32 index, UINT8 *refused)
{
  *refused = NET_ERR_BAD_ARGUMENT;
  if (index >= SocketNum) return nullptr;
  *refused = NET_ERR_NOT_OPEN;
  const ZM740SocketRecord *slot = Slot(index);
  return slot->State == SOCK_OPEN ? static_cast<struct ip_pcb *>(slot->ConnPcb) : nullptr;
}

UINT32 Smaller(UINT32 a, UINT32 b)
{
  return a < b ? a : b;
}

}  // namespace

extern "C" UINT8 ZM740NET_SocketConnect(UINT8 index)
{
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb == nullptr) return NotOpenOrBadIndex(index);
  ZM740SocketRecord *slot = Slot(index);
  // Already connecting or connected: that connection is left alone.
  if (pcb->state != CLOSED) return ZM740LwipResult(ERR_ISCONN);
  slot->AltPcb = nullptr;
  ip_addr_t remote;
  ZM740IpFromBytes(&remote, slot->RemoteAddr);
  const err_t result = tcp_connect(pcb, &remote, static_cast<u16_t>(slot->RemotePort), LwipTcpConnectedCallBack);
  if (result != ERR_OK) {
    // The slot lets go of the block before it is closed: no freed slot names it.
    slot->ConnPcb = nullptr;
    slot->State = SOCK_FREE;
    ZM740SlotRenew(index);
    tcp_arg(pcb, nullptr);
    tcp_close(pcb);
    return ZM740LwipResult(result);
  }
  tcp_nagle_enable(pcb);
  ZM740NetifNoteTcpStates();
  return NET_OK;
}

extern "C" err_t LwipTcpConnectedCallBack(void *arg, struct tcp_pcb *pcb, err_t)
{
  const INT32 index = ZM740SlotCarrying(arg, pcb);
  if (index < 0) return ERR_OK;
  ListenToConnection(pcb, Slot(static_cast<UINT32>(index)));
  ZM740ScokedIntHandle(Slot(static_cast<UINT32>(index)), SINT_CONNECT);
  return ERR_OK;
}

extern "C" UINT8 ZM740NET_SocketListen(UINT8 index)
{
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb == nullptr) return NotOpenOrBadIndex(index);
  ZM740SocketRecord *slot = Slot(index);
  if (slot->AltPcb != pcb || pcb->state != CLOSED) return NET_ERR_NOT_OPEN;  // a client, or already listening
  tcp_arg(pcb, slot);
  struct tcp_pcb *listening = ZM740NetifTcpListen(pcb, kListenBacklog);
  if (listening == nullptr) return NET_ERR_NO_MEMORY;  // the socket stays as it was
  slot->ConnPcb = nullptr;
  slot->AltPcb = listening;
  tcp_accept(listening, ZM740TCPServerAccept);
  return NET_OK;
}

extern "C" err_t ZM740TCPServerAccept(void *arg, struct tcp_pcb *newpcb, err_t err)
{
  // lwIP's pool was empty: there is no new block to take a slot.
  if (newpcb == nullptr || err != ERR_OK) return ERR_VAL;
  const ZM740SocketRecord *listener = static_cast<const ZM740SocketRecord *>(arg);
  UINT32 index = 0;
  while (index < SocketNum && Slot(index)->State != SOCK_FREE) ++index;
  if (index == SocketNum || ZM740SlotIndex(listener) < 0) return ERR_MEM;  // lwIP aborts the connection
  ZM740SocketRecord *slot = Slot(index);
  ZM740DetachSlot(index);
  slot->AltPcb = nullptr;
  // A ring left by the slot's previous socket is not this connection's.
  slot->RingStart = slot->RingWrite = slot->RingRead = nullptr;
  slot->RingSize = slot->RingCount = 0;
  memcpy(slot->RemoteAddr, &newpcb->remote_ip, sizeof slot->RemoteAddr);
  slot->ConnPcb = newpcb;
  slot->RemotePort = newpcb->remote_port;
  slot->LocalPort = listener->LocalPort;
  ListenToConnection(newpcb, slot);
  tcp_err(newpcb, ZM740TCPError);
  slot->Protocol = PROTO_TCP;
  slot->State = SOCK_OPEN;
  ZM740SlotRenew(index);
  ZM740ScokedIntHandle(slot, SINT_CONNECT);
  return ERR_OK;
}

extern "C" err_t LwipTCPSendCallBack(void *arg, struct tcp_pcb *pcb, u16_t)
{
  const INT32 index = ZM740SlotCarrying(arg, pcb);
  if (index < 0) return ERR_OK;
  ZM740SocketRecord *slot = Slot(static_cast<UINT32>(index));
  if (slot->EventHandler == nullptr) return ERR_OK;
  const UINT16 referenced = CountSegments(pcb->unacked, CountSegments(pcb->unsent, 0));
  ZM740BlockGuard guard;
  ZM740GuardEnter(&guard, pcb);
  slot->EventHandler(slot, 0, 0, nullptr, referenced);
  return ZM740GuardLeave(&guard) ? err_t(ERR_ABRT) : err_t(ERR_OK);
}

extern "C" err_t LwipTCPPollCallBack(void *, struct tcp_pcb *pcb)
{
  // Ours keep receiving after their FIN: lwIP's own FIN-WAIT limit is applied here.
  if (ZM740LwipFinWait2Expired(pcb)) {
    tcp_abandon(pcb, 0);
    return ERR_ABRT;
  }
  return ERR_OK;
}

extern "C" UINT8 ZM740SocketTcpDiscon(UINT8 index)
{
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb == nullptr) return NotOpenOrBadIndex(index);
  ZM740LwipTcpEndInOrder(pcb);
  ZM740NetifNoteTcpStates();
  return NET_OK;
}

extern "C" UINT8 ZM740NET_SocketSetKeepLive(UINT8 index, UINT8 on)
{
  UINT8 refused;
  struct ip_pcb *pcb = OpenBlock(index, &refused);
  if (pcb == nullptr) return refused;
  if (on == 1) {
    ip_set_option(pcb, SOF_KEEPALIVE);
  } else {
    ip_reset_option(pcb, SOF_KEEPALIVE);
  }
  return NET_OK;
}

extern "C" UINT8 ZM740NET_SocketSetNoDelay(UINT8 index, UINT8 on)
{
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb == nullptr) return NotOpenOrBadIndex(index);
  if (on == 1) {
    tcp_nagle_disable(pcb);
  } else {
    tcp_nagle_enable(pcb);
  }
  return NET_OK;
}

extern "C" void ZM740NET_ConfigKeepLive(const UINT32 *cfg)
{
  if (cfg == nullptr) return;
  const UINT32 idle = Smaller(cfg[0], kLongestKeepIdle);
  const UINT32 interval = Smaller(cfg[1], kLongestKeepInterval);
  const UINT32 count = Smaller(cfg[2], kMostKeepProbes);
  KeepLiveCfg.KeepIdle = idle;
  KeepLiveCfg.KeepInterval = interval;
  KeepLiveCfg.KeepCount = count;
  // lwIP copies the settings into a block when it allocates it: live ones are set here.
  for (UINT32 index = 0; index < SocketNum; ++index) {
    struct tcp_pcb *pcb = ZM740SlotConnection(index);
    if (pcb == nullptr) continue;
    pcb->keep_idle = idle;
    pcb->keep_intvl = interval;
    pcb->keep_cnt = count;
  }
}

extern "C" UINT8 ZM740NET_SetSocketTTL(UINT8 index, UINT8 ttl)
{
  UINT8 refused;
  struct ip_pcb *pcb = OpenBlock(index, &refused);
  if (pcb == nullptr) return refused;
  const UINT32 protocol = Slot(index)->Protocol;
  if (protocol == PROTO_IP_RAW || protocol == PROTO_UDP || protocol == PROTO_TCP) pcb->ttl = ttl;
  return NET_OK;
}

extern "C" UINT8 ZM740NET_QueryUnack(const ZM740SocketRecord *sock, UINT32 *list, UINT32 size)
{
  const INT32 index = ZM740SlotIndex(sock);
  if (index < 0) return 0;
  const struct tcp_pcb *pcb = ZM740SlotConnection(static_cast<UINT32>(index));
  if (pcb == nullptr) return 0;
  if (list == nullptr) return CountSegments(pcb->unacked, CountSegments(pcb->unsent, 0));
  memset(list, 0, size);
  const UINT32 limit = Smaller(size / 4, kLongestUnackList);
  UINT32 stored = 0;
  const struct tcp_seg *const queues[] = {pcb->unsent, pcb->unacked};
  for (const struct tcp_seg *seg : queues) {
    for (; seg != nullptr && stored < limit; seg = seg->next) {
      list[stored++] = static_cast<UINT32>(reinterpret_cast<uintptr_t>(ZM740LwipSegmentData(seg)));
    }
  }
  return static_cast<UINT8>(stored);
}

extern "C" void ZM740NET_RetrySendUnack(UINT8 index)
{
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb != nullptr && pcb->state == ESTABLISHED) ZM740LwipRetransmitNow(pcb);
}

extern "C" void ZM740NET_PrtSocketTCPStat(void) {}
