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

bool OpenAs(UINT32 index, UINT32 protocol)
{
  const ZM740SocketRecord &slot = SocketInf[index];
  return slot.State == SOCK_OPEN && slot.Protocol == protocol && slot.ConnPcb != nullptr;
}

// The checks every send makes first: NET_OK to go on, else the code to
// return (with *len 0 where there is a length).
UINT8 Refused(UINT32 index, UINT32 *len, UINT32 protocol)
{
  if (len == nullptr) return NET_ERR_BAD_ARGUMENT;
  UINT8 code = NET_OK;
  if (index >= SocketNum) {
    code = NET_ERR_BAD_ARGUMENT;
  } else if (!OpenAs(index, protocol)) {
    code = NET_ERR_NOT_OPEN;
  }
  if (code != NET_OK) *len = 0;
  return code;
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

// The UDP and raw sends: to `addr`:`port` for a send-to, else to the slot's
// RemoteAddr:RemotePort (also when the block is bound to any address and
// unconnected). On every failure *len holds the bytes of the packets that
// did go out.
UINT8 SendDatagrams(Datagram kind, UINT32 index, const UINT8 *data, UINT32 *len, const UINT8 *addr, UINT16 port)
{
  const UINT8 refused = Refused(index, len, kind == Datagram::Raw ? PROTO_IP_RAW : PROTO_UDP);
  if (refused != NET_OK) return refused;
  ZM740SocketRecord *slot = &SocketInf[index];
  if (kind != Datagram::UdpTo) {
    addr = slot->RemoteAddr;
    port = static_cast<UINT16>(slot->RemotePort);
  }
  UINT32 left = *len;
  *len = 0;
  if (left == 0 || data == nullptr || addr == nullptr) return NET_ERR_BAD_ARGUMENT;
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
      return ZM740Inf.ArpFailed != 0 ? UINT8(NET_ERR_SEND_FAILED) : ZM740LwipResult(result);
    }
    *len += chunk;
    data += chunk;
    left -= chunk;
    if (left == 0) return NET_OK;
  }
  return NET_OK;
}

// Whether the slot still carries the connection the send began with.
// After the peer's end (CLOSE-WAIT) the connection still carries ours: its
// end waits behind the unread data, which the application may still answer.
bool StillSending(UINT32 index, struct tcp_pcb *pcb, UINT8 generation)
{
  return ZM740SlotGeneration(index) == generation && OpenAs(index, PROTO_TCP) && SocketInf[index].ConnPcb == pcb &&
         (pcb->state == ESTABLISHED || pcb->state == CLOSE_WAIT);
}

// The payload lwIP puts in one segment of `pcb` (tcp_write's own rule).
UINT32 SegmentBytes(const struct tcp_pcb *pcb)
{
  const UINT32 halfWindow = pcb->snd_wnd_max / 2;
  const UINT32 bytes = pcb->mss < halfWindow ? pcb->mss : halfWindow;
  return bytes != 0 ? bytes : pcb->mss;
}

// What lwIP's segment queue can still take: at a small MSS its pbufs run out
// long before the send buffer does, and lwIP refuses a write that needs more
// of them whole, however often it is tried.
UINT32 QueueRoom(const struct tcp_pcb *pcb, bool copying)
{
  if (pcb->snd_queuelen >= TCP_SND_QUEUELEN) return 0;
  const UINT32 pbufsPerSegment = copying ? 1 : 2;  // zero-copy: a header and a reference
  return (TCP_SND_QUEUELEN - pcb->snd_queuelen) / pbufsPerSegment * SegmentBytes(pcb);
}

}  // namespace

extern "C" UINT8 ZM740NET_SocketSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  if (len == nullptr) return NET_ERR_BAD_ARGUMENT;
  if (index >= SocketNum || SocketInf[index].State != SOCK_OPEN) {
    *len = 0;
    return index >= SocketNum ? NET_ERR_BAD_ARGUMENT : NET_ERR_NOT_OPEN;
  }
  switch (SocketInf[index].Protocol) {
    case PROTO_IP_RAW:
      return SocketIPRawSend(index, data, len);
    case PROTO_UDP:
      return SocketUdpSend(index, data, len);
    case PROTO_TCP:
      return SocketTcpSend(index, data, len);
    default:
      return NET_ERR_SEND_FAILED;
  }
}

extern "C" UINT8 ZM740NET_SocketUdpSendTo(UINT8 index, const UINT8 *data, UINT32 *len, const UINT8 *addr, UINT16 port)
{
  return SendDatagrams(Datagram::UdpTo, index, data, len, addr, port);
}

extern "C" UINT8 SocketUdpSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  return SendDatagrams(Datagram::Udp, index, data, len, nullptr, 0);
}

extern "C" UINT8 SocketIPRawSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  return SendDatagrams(Datagram::Raw, index, data, len, nullptr, 0);
}

extern "C" UINT8 SocketTcpSend(UINT8 index, const UINT8 *data, UINT32 *len)
{
  const UINT8 refused = Refused(index, len, PROTO_TCP);
  if (refused != NET_OK) return refused;
  UINT32 left = *len;
  *len = 0;
  if (left == 0 || data == nullptr) return NET_ERR_BAD_ARGUMENT;
  struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(SocketInf[index].ConnPcb);
  const UINT8 generation = ZM740SlotGeneration(index);
  const bool copying = (ZM740Cfg.CfgFlags & CFG_TCP_COPY_LOOP) != 0;
  const UINT32 passes = Passes();
  err_t last = ERR_OK;
  for (UINT32 pass = 0; pass < passes; ++pass) {
    // A persistent pass takes in acknowledgements first; a send made from
    // inside the main task (an event handler) does not enter it again.
    if (passes > 1 && StillSending(index, pcb, generation)) ZM740NET_MainTask();
    if (!StillSending(index, pcb, generation)) return NET_ERR_NOT_OPEN;
    UINT32 chunk = tcp_sndbuf(pcb);
    if (chunk == 0 || (!copying && left > chunk)) return NET_ERR_NO_MEMORY;
    if (chunk > left) chunk = left;
    if (chunk > ZM740Cfg.TcpMaxWrite) chunk = ZM740Cfg.TcpMaxWrite;
    if (chunk == 0) return NET_OK;  // TcpMaxWrite 0: nothing is written
    const UINT32 room = QueueRoom(pcb, copying);
    if (room != 0 && chunk > room) chunk = room;
    tcp_output(pcb);
    const u8_t how = copying ? TCP_WRITE_FLAG_COPY : 0;
    err_t result = tcp_write(pcb, data, static_cast<u16_t>(chunk), how);
    if (result == ERR_MEM && chunk > SegmentBytes(pcb)) {
      // The queue's last segment took less than counted: one segment fits.
      chunk = SegmentBytes(pcb);
      result = tcp_write(pcb, data, static_cast<u16_t>(chunk), how);
    }
    const err_t output = tcp_output(pcb);
    if (result == ERR_OK) {
      last = output;
      *len += chunk;
      data += chunk;
      left -= chunk;
      // Accepted by lwIP is accepted: an output error now is lwIP's to retry.
      if (left == 0 || !copying) return NET_OK;
    } else {
      last = result;
      if (result != ERR_MEM || !copying) return ZM740LwipResult(result);
    }
  }
  return *len != 0 ? UINT8(NET_OK) : ZM740LwipResult(last);
}
