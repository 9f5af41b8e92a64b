/* Sending: UDP and raw data cut into packets of one frame each, TCP data
 * handed to lwIP by copy or by reference; one pass, or up to 200 with
 * MODE_PERSISTENT_SEND. */
#include "ZM740SockLwip.h"

#include "ZM740Slot.h"
#include "ZM740Netif.h"

#include <string.h>

namespace {

constexpr UINT32 kUdpPayload = 1472;
constexpr UINT32 kRawPayload = 1480;
constexpr UINT32 kPersistentPasses = 200;

enum class Datagram { Udp, UdpTo, Raw };

UINT32 Passes()
{
  return (ZM740Inf.ModeFlags & MODE_PERSISTENT_SEND) != 0 ? kPersistentPasses : 1;
}

// An index beyond the table or no length to report in; a length is set to 0.
bool BadSlotOrLength(UINT32 index, UINT32 *len)
{
  if (len == nullptr) return true;
  if (index < SocketNum) return false;
  *len = 0;
  return true;
}

bool OpenAs(UINT32 index, UINT32 protocol)
{
  const ZM740SocketRecord &slot = SocketInf[index];
  return slot.State == SOCK_OPEN && slot.Protocol == protocol && slot.ConnPcb != nullptr;
}

err_t SendOne(Datagram kind, void *block, struct pbuf *p, const ip_addr_t *to, u16_t port)
{
  // A packet whose next hop is not resolved is reported and dropped, never
  // queued: 0xFA tells the caller it did not go out, now or later.
  ZM740NetifDropUnresolved(1);
  const err_t result = kind == Datagram::Raw ? raw_sendto(static_cast<struct raw_pcb *>(block), p, to)
                                             : udp_sendto(static_cast<struct udp_pcb *>(block), p, to, port);
  ZM740NetifDropUnresolved(0);
  return result;
}

// The common loop of the UDP and raw sends. On every failure *len holds the
// bytes of the packets that did go out.
UINT8 SendDatagrams(Datagram kind, UINT32 index, const UINT8 *data, UINT32 *len, const UINT8 *addr, UINT16 port)
{
  UINT32 left = *len;
  *len = 0;
  if (left == 0 || data == nullptr) return NET_ERR_BAD_ARGUMENT;
  ZM740SocketRecord *slot = &SocketInf[index];
  const UINT32 largest = kind == Datagram::Raw ? kRawPayload : kUdpPayload;
  ip_addr_t to;
  ZM740IpFromBytes(&to, addr);
  for (UINT32 pass = 0; pass < Passes(); ++pass) {
    const UINT32 chunk = left < largest ? left : largest;
    struct pbuf *p = pbuf_alloc(kind == Datagram::Raw ? PBUF_IP : PBUF_TRANSPORT, static_cast<u16_t>(chunk), PBUF_RAM);
    if (p == nullptr) return NET_ERR_NO_MEMORY;
    memcpy(p->payload, data, chunk);
    ZM740Inf.ArpFailed = 0;
    const err_t result = SendOne(kind, slot->ConnPcb, p, &to, port);
    pbuf_free(p);
    if (ZM740Inf.ArpFailed != 0 || result != ERR_OK) {
      if (kind != Datagram::Udp) ZM740ScokedIntHandle(slot, SINT_TIMEOUT);
      return ZM740Inf.ArpFailed != 0 ? UINT8(NET_ERR_SEND_FAILED) : ErrorEncode(ZM740LwipErr13(result));
    }
    *len += chunk;
    data += chunk;
    left -= chunk;
    if (left == 0) return NET_OK;
  }
  return NET_OK;
}

// Moves the data of one zero-copy piece into lwIP's memory, in place in its chain.
bool CopyPiece(struct pbuf *before, struct pbuf *piece)
{
  struct pbuf *copy = pbuf_alloc(PBUF_RAW, piece->len, PBUF_RAM);
  if (copy == nullptr) return false;
  memcpy(copy->payload, piece->payload, piece->len);
  copy->next = piece->next;
  copy->tot_len = piece->tot_len;
  before->next = copy;
  piece->next = nullptr;
  piece->tot_len = piece->len;
  pbuf_free(piece);
  return true;
}

bool CopyQueue(struct tcp_seg *seg)
{
  for (; seg != nullptr; seg = seg->next) {
    for (struct pbuf *before = seg->p; before->next != nullptr; before = before->next) {
      if (before->next->type_internal == PBUF_ROM && !CopyPiece(before, before->next)) return false;
    }
  }
  return true;
}

// Whether the slot still carries the connection the send began with.
bool StillSending(UINT32 index, struct tcp_pcb *pcb, UINT8 generation)
{
  return ZM740SlotGeneration(index) == generation && OpenAs(index, PROTO_TCP) && SocketInf[index].ConnPcb == pcb &&
         pcb->state == ESTABLISHED;
}

}  // namespace

extern "C" bool ZM740TcpTakeOverCallerData(struct tcp_pcb *pcb)
{
  // The header of a segment is lwIP's own; the pieces after it may be the caller's.
  return CopyQueue(pcb->unsent) && CopyQueue(pcb->unacked);
}

extern "C" UINT8 ZM740NET_SocketSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  if (BadSlotOrLength(index, len)) return NET_ERR_BAD_ARGUMENT;
  if (SocketInf[index].State != SOCK_OPEN) {
    *len = 0;
    return NET_ERR_NOT_OPEN;
  }
  switch (SocketInf[index].Protocol) {
  case PROTO_IP_RAW: return SocketIPRawSend(index, data, len);
  case PROTO_UDP: return SocketUdpSend(index, data, len);
  case PROTO_TCP: return SocketTcpSend(index, data, len);
  default: return NET_ERR_SEND_FAILED;
  }
}

extern "C" UINT8 ZM740NET_SocketUdpSendTo(UINT8 index, const UINT8 *data, UINT32 *len, const UINT8 *addr, UINT16 port)
{
  if (BadSlotOrLength(index, len)) return NET_ERR_BAD_ARGUMENT;
  if (addr == nullptr) {
    *len = 0;
    return NET_ERR_BAD_ARGUMENT;
  }
  if (!OpenAs(index, PROTO_UDP)) {
    *len = 0;
    return NET_ERR_NOT_OPEN;
  }
  return SendDatagrams(Datagram::UdpTo, index, data, len, addr, port);
}

extern "C" UINT8 SocketUdpSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  if (BadSlotOrLength(index, len)) return NET_ERR_BAD_ARGUMENT;
  if (!OpenAs(index, PROTO_UDP)) {
    *len = 0;
    return NET_ERR_NOT_OPEN;
  }
  // To RemoteAddr also when the block is bound to any address and unconnected.
  const ZM740SocketRecord &slot = SocketInf[index];
  return SendDatagrams(Datagram::Udp, index, data, len, slot.RemoteAddr, static_cast<UINT16>(slot.RemotePort));
}

extern "C" UINT8 SocketIPRawSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  if (BadSlotOrLength(index, len)) return NET_ERR_BAD_ARGUMENT;
  if (!OpenAs(index, PROTO_IP_RAW)) {
    *len = 0;
    return NET_ERR_NOT_OPEN;
  }
  return SendDatagrams(Datagram::Raw, index, data, len, SocketInf[index].RemoteAddr, 0);
}

extern "C" UINT8 SocketTcpSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  if (BadSlotOrLength(index, len)) return NET_ERR_BAD_ARGUMENT;
  UINT32 left = *len;
  *len = 0;
  if (left == 0 || data == nullptr) return NET_ERR_BAD_ARGUMENT;
  if (!OpenAs(index, PROTO_TCP)) return NET_ERR_NOT_OPEN;
  struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(SocketInf[index].ConnPcb);
  const UINT8 generation = ZM740SlotGeneration(index);
  const bool copying = (ZM740Cfg.CfgFlags & CFG_TCP_COPY_LOOP) != 0;
  const bool persistent = Passes() > 1;
  err_t last = ERR_OK;
  for (UINT32 pass = 0; pass < Passes(); ++pass) {
    if (!StillSending(index, pcb, generation)) return NET_ERR_NOT_OPEN;
    if (persistent) {
      // Takes in acknowledgements; a send made from inside the main task
      // (an event handler) does not enter it again.
      ZM740NET_MainTask();
      if (!StillSending(index, pcb, generation)) return NET_ERR_NOT_OPEN;
    }
    const UINT32 room = tcp_sndbuf(pcb);
    if (room == 0 || (!copying && left > room)) return NET_ERR_NO_MEMORY;
    UINT32 chunk = left < room ? left : room;
    if (chunk > ZM740Cfg.TcpMaxWrite) chunk = ZM740Cfg.TcpMaxWrite;
    if (chunk > 0xFFFF) chunk = 0xFFFF;
    if (chunk == 0) return NET_OK;  // TcpMaxWrite 0: nothing is written
    tcp_output(pcb);
    const err_t result = tcp_write(pcb, data, static_cast<u16_t>(chunk), copying ? TCP_WRITE_FLAG_COPY : 0);
    if (result == ERR_OK) {
      last = tcp_output(pcb);
      *len += chunk;
      data += chunk;
      left -= chunk;
      // Accepted by lwIP is accepted: an output error now is lwIP's to retry.
      if (left == 0 || !copying) return NET_OK;
    } else {
      tcp_output(pcb);
      last = result;
      if (!(result == ERR_MEM && copying)) return ErrorEncode(ZM740LwipErr13(result));
    }
  }
  return *len != 0 ? UINT8(NET_OK) : ErrorEncode(ZM740LwipErr13(last));
}
