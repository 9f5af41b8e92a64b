/* The socket table: create, close, lookup by control block, and removal of TCP blocks. */
#include "zm740sock/zm740sock.h"

#include "ZM740Deferred.h"
#include "ZM740SockLwip.h"
#include "ZM740Slot.h"
#include "ZM740Netif.h"

#include <string.h>

namespace {

ZM740SocketRecord *Slot(UINT32 index)
{
  return &SocketInf[index];
}

bool IsMulticast(const UINT8 *address)
{
  return address[0] >= 224 && address[0] <= 239;
}

UINT8 OpenRaw(ZM740SocketRecord *slot, ZM740SocketRecord *tmpl, void **block)
{
  struct raw_pcb *pcb = raw_new(static_cast<u8_t>(tmpl->LocalPort));
  if (pcb == nullptr) return NET_ERR_NO_MEMORY;
  ip_addr_t local;
  ZM740IpFromBytes(&local, ZM740Inf.LocalAddr);
  raw_bind(pcb, &local);
  // Not raw_connect: lwIP would then take packets from RemoteAddr only, and a
  // raw socket hears its protocol from every sender. Sends name RemoteAddr.
  raw_recv(pcb, SocketIPRAWReceive, slot);
  *block = pcb;
  return NET_OK;
}

UINT8 OpenUdp(ZM740SocketRecord *slot, ZM740SocketRecord *tmpl, void **block)
{
  struct udp_pcb *pcb = udp_new();
  if (pcb == nullptr) return NET_ERR_NO_MEMORY;
  ip_addr_t remote;
  ZM740IpFromBytes(&remote, tmpl->RemoteAddr);
  const u16_t localPort = static_cast<u16_t>(tmpl->LocalPort);
  // Several sockets may share a local port (a broadcast listener beside a
  // unicast socket, or one socket per peer).
  ip_set_option(pcb, SOF_REUSEADDR);
  err_t result;
  if (IsMulticast(tmpl->RemoteAddr) || ip_addr_isbroadcast(&remote, &ZM740NetIf)) {
    result = udp_bind(pcb, IP_ADDR_ANY, localPort);  // receives from every sender
  } else {
    ip_addr_t local;
    ZM740IpFromBytes(&local, ZM740Inf.LocalAddr);
    result = udp_bind(pcb, &local, localPort);
    if (result == ERR_OK) result = udp_connect(pcb, &remote, static_cast<u16_t>(tmpl->RemotePort));
  }
  if (result != ERR_OK) {
    udp_remove(pcb);
    return ZM740LwipResult(result);
  }
  udp_recv(pcb, SocketUdpReceive, slot);
  tmpl->LocalPort = pcb->local_port;  // lwIP's choice when 0 was asked
  *block = pcb;
  return NET_OK;
}

UINT8 OpenTcp(ZM740SocketRecord *slot, ZM740SocketRecord *tmpl, void **block)
{
  // lwIP may free a block in TIME-WAIT or LAST-ACK to make room: its end is
  // reported from the state it has now.
  ZM740NetifNoteTcpStates();
  struct tcp_pcb *pcb = tcp_new();
  if (pcb == nullptr) return NET_ERR_NO_MEMORY;
  ip_addr_t local;
  ZM740IpFromBytes(&local, ZM740Inf.LocalAddr);
  const err_t result = tcp_bind(pcb, &local, static_cast<u16_t>(tmpl->LocalPort));
  if (result != ERR_OK) {
    tcp_close(pcb);  // not yet watched: no slot hears of it
    return ZM740LwipResult(result);
  }
  ZM740NetifWatchTcp(pcb);
  tcp_arg(pcb, slot);
  tcp_err(pcb, ZM740TCPError);
  tmpl->LocalPort = pcb->local_port;  // lwIP's choice when 0 was asked
  tmpl->AltPcb = pcb;
  *block = pcb;
  return NET_OK;
}

void DropReferencesTo(const void *pcb)
{
  for (UINT32 index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].ConnPcb == pcb) SocketInf[index].ConnPcb = nullptr;
    if (SocketInf[index].AltPcb == pcb) SocketInf[index].AltPcb = nullptr;
  }
}

// The bit that reports the end of slot `index`'s connection in `state`: an
// orderly end once both sides closed, a timeout for a reset or any other end.
UINT32 EndBit(UINT32 index, u8_t state)
{
  if (ZM740SlotPeerReset(index)) return SINT_TIMEOUT;
  return state == LAST_ACK || state == TIME_WAIT ? SINT_DISCONNECT : SINT_TIMEOUT;
}

// Block `pcb` leaves the table: the slot that connects through it is
// cleared and told how it ended; a listening slot is freed silently.
void SlotLosesBlock(const struct tcp_pcb *pcb)
{
  UINT8 found;
  if (!ZM740FileCorrectTCBPcb(pcb, &found)) return;
  const UINT32 index = found & 0x7Fu;
  ZM740SocketRecord *slot = Slot(index);
  if (found & 0x80) {
    slot->AltPcb = nullptr;
    slot->State = SOCK_FREE;
  } else if (slot->Protocol == PROTO_TCP) {
    const UINT32 bit = EndBit(index, pcb->state);
    memset(slot, 0, sizeof *slot);
    ZM740SlotRenew(index);
    ZM740ScokedIntHandle(slot, bit);
  }
  // The block's memory is about to be reused: no slot may go on naming it.
  DropReferencesTo(pcb);
}

// Aborts a connection. The block lwIP's input is processing keeps its
// memory until the input returns (lwIP would drop, unfreed, the data that
// came with the segment): its slot lets go of it now, as an abort would.
void AbandonConnection(struct tcp_pcb *pcb, bool reset)
{
  if (!ZM740TcpEndMustWait(pcb)) {
    tcp_abandon(pcb, reset ? 1 : 0);
    return;
  }
  SlotLosesBlock(pcb);
  ZM740EndTcpLater(pcb, reset);
}

void DetachTcp(void *block)
{
  struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(block);
  if (pcb == nullptr) return;
  tcp_arg(pcb, nullptr);
  if (pcb->state == LISTEN) {
    tcp_accept(pcb, nullptr);
    return;
  }
  // lwIP's default acknowledges and drops what still arrives; the window
  // opens for it, the peer's FIN included.
  tcp_recv(pcb, nullptr);
  pcb->rcv_wnd = pcb->rcv_ann_wnd = ZM740LwipWindowAtLeastAnnounced(pcb, TCP_WND);
  tcp_sent(pcb, nullptr);
  tcp_poll(pcb, LwipTCPPollCallBack, 1);  // still ends a FIN-WAIT-2 that lasts too long
}

// The twin closes of UDP and raw sockets.
UINT8 CloseDatagramSocket(UINT32 index, bool raw)
{
  ZM740SocketRecord *slot = Slot(index);
  if (slot->ConnPcb == nullptr) return NET_ERR_NOT_OPEN;
  if (slot->State == SOCK_OPEN) {
    if (raw) {
      raw_remove(static_cast<struct raw_pcb *>(slot->ConnPcb));
    } else {
      ZM740RemoveUdp(static_cast<struct udp_pcb *>(slot->ConnPcb));
    }
    slot->ConnPcb = nullptr;
    slot->State = SOCK_FREE;
    ZM740SlotRenew(index);
  }
  return NET_OK;
}

}  // namespace

extern "C" void ZM740SocketInit(const ZM740SocketRecord *tmpl, UINT32 index)
{
  ZM740SocketRecord *slot = Slot(index);
  memset(slot, 0, sizeof *slot);
  if (tmpl != nullptr) memcpy(slot, tmpl, sizeof *slot);
  slot->RingWrite = slot->RingStart;
  slot->RingRead = slot->RingStart;
  ZM740SlotRenew(index);
}

extern "C" void ZM740DetachSlot(UINT32 index)
{
  ZM740SocketRecord *slot = Slot(index);
  if (slot->Protocol != PROTO_TCP) return;
  DetachTcp(slot->ConnPcb);
  if (slot->AltPcb != slot->ConnPcb) DetachTcp(slot->AltPcb);
}

extern "C" void ZM740ReleaseSlot(UINT32 index)
{
  switch (Slot(index)->Protocol) {
    case PROTO_TCP:
      CloseTcpPCB(index, 1);
      break;  // also a connection still ending after a close
    case PROTO_UDP:
      CloseUpdConnect(index);
      break;
    case PROTO_IP_RAW:
      CloseIPRAWConnect(index);
      break;
    default:
      break;
  }
  memset(Slot(index), 0, sizeof(ZM740SocketRecord));
}

extern "C" UINT8 ZM740NET_SocketCreat(UINT8 *id, ZM740SocketRecord *tmpl)
{
  *id = 0;
  UINT32 index = 0;
  while (index < SocketNum && Slot(index)->State != SOCK_FREE) ++index;
  if (index == SocketNum) return NET_ERR_NO_FREE_SOCKET;
  *id = static_cast<UINT8>(index);

  ZM740SocketRecord *slot = Slot(index);
  void *block = nullptr;
  UINT8 result;
  switch (tmpl->Protocol) {
    case PROTO_IP_RAW:
      result = OpenRaw(slot, tmpl, &block);
      break;
    case PROTO_UDP:
      result = OpenUdp(slot, tmpl, &block);
      break;
    case PROTO_TCP:
      result = OpenTcp(slot, tmpl, &block);
      break;
    default:
      return NET_ERR_BAD_PROTOCOL;
  }
  if (result != NET_OK) return result;

  ZM740DetachSlot(index);
  tmpl->ConnPcb = block;
  tmpl->State = SOCK_OPEN;
  ZM740SocketInit(tmpl, index);

  ip4_addr_t resolve;
  ZM740IpFromBytes(&resolve, tmpl->Protocol == PROTO_TCP ? ZM740Inf.LocalAddr : tmpl->RemoteAddr);
  etharp_request(&ZM740NetIf, &resolve);
  return NET_OK;
}

extern "C" UINT8 ZM740NET_SocketClose(UINT8 index, UINT8 mode)
{
  if (index >= SocketNum) return NET_ERR_BAD_ARGUMENT;
  if (Slot(index)->State != SOCK_OPEN) return NET_ERR_NOT_OPEN;
  switch (Slot(index)->Protocol) {
    case PROTO_UDP:
      return CloseUpdConnect(index);
    case PROTO_TCP:
      return CloseTcpPCB(index, mode);
    case PROTO_IP_RAW:
      return CloseIPRAWConnect(index);
    default:
      return NET_ERR_CLOSE_TYPE;
  }
}

extern "C" UINT8 CloseTcpPCB(UINT32 index, UINT8 mode)
{
  if (mode > 2) return NET_ERR_BAD_ARGUMENT;  // no end of that kind: the slot and its connection stay
  ZM740SocketRecord *slot = Slot(index);
  err_t result = ERR_OK;
  struct tcp_pcb *closed = static_cast<struct tcp_pcb *>(slot->AltPcb);
  if (closed != nullptr) {
    result = tcp_close(closed);
    slot->State = SOCK_FREE;
  }
  // The slot may have been cleared by the close just made, if lwIP freed the block at once.
  struct tcp_pcb *connection = static_cast<struct tcp_pcb *>(slot->ConnPcb);
  if (connection != nullptr && connection != closed) {
    switch (mode) {
      case 0:
        // Ends in order while what the peer still sends is acknowledged and
        // dropped, never stored into this slot's ring. The application no
        // longer learns when its zero-copy data is acknowledged: lwIP keeps a
        // copy, or the connection is reset when there is no room for one.
        DetachTcp(connection);
        if (ZM740LwipOwnQueuedData(connection)) {
          result = ZM740LwipTcpEndInOrder(connection);
        } else {
          AbandonConnection(connection, true);
        }
        break;
      case 1:
        AbandonConnection(connection, true);
        break;
      default:
        AbandonConnection(connection, false);
        break;  // 2
    }
    slot->State = SOCK_FREE;
  }
  ZM740SlotRenew(index);
  ZM740NetifNoteTcpStates();
  return ZM740LwipResult(result);
}

extern "C" UINT8 CloseUpdConnect(UINT32 index)
{
  return CloseDatagramSocket(index, false);
}

extern "C" UINT8 CloseIPRAWConnect(UINT32 index)
{
  return CloseDatagramSocket(index, true);
}

extern "C" void ZM740IPClose(void)
{
  netif_remove(&ZM740NetIf);
}

extern "C" UINT8 ZM740FileCorrectTCBPcb(const void *pcb, UINT8 *found)
{
  if (pcb == nullptr) return 0;
  for (UINT32 index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].ConnPcb == pcb) {
      if (found != nullptr) *found = static_cast<UINT8>(index);
      return 1;
    }
  }
  for (UINT32 index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].AltPcb == pcb) {
      if (found != nullptr) *found = static_cast<UINT8>(index + 0x80);
      return 1;
    }
  }
  return 0;
}

extern "C" void LwipRemoveTcpPcb(void *pcb)
{
  ZM740GuardBlockFreed(pcb);
  ZM740ForgetDeferredEnd(pcb);
  SlotLosesBlock(static_cast<const struct tcp_pcb *>(pcb));
}
