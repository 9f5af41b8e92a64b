/* lwIP's receive callbacks: arriving data goes into the socket's ring at once.
 * For TCP the ring's free space is the receive window; what does not fit stays
 * with lwIP as refused data and is offered again as the ring drains. */
#include "ZM740SockLwip.h"

#include "ZM740Deferred.h"
#include "ZM740Ring.h"
#include "ZM740Slot.h"
#include "ZM740NetifOpts.h"

#include <string.h>

UINT32 tcppackt;

namespace {

constexpr UINT32 kLongestReported = 4096;
// Segments a window may call for at once: the frames the interface holds
// between two main-task passes, half of them left for acknowledgements.
// Four full segments at the usual MSS; a peer with a tiny MSS would
// otherwise send a ring's worth of small frames in one burst and lose most.
constexpr UINT32 kSegmentsPerWindow = ZM740_RX_FRAME_SLOTS / 2;
static_assert(kSegmentsPerWindow >= 1, "a window of at least one segment");

ZM740SocketRecord *Record(void *arg)
{
  return static_cast<ZM740SocketRecord *>(arg);
}

// Stores the first `count` bytes of the chain in the ring.
void StoreChain(ZM740SocketRecord *sock, const struct pbuf *p, UINT32 count)
{
  for (const struct pbuf *piece = p; piece != nullptr && count != 0; piece = piece->next) {
    const UINT32 length = piece->len < count ? piece->len : count;
    RingStoreSegment(sock, static_cast<const UINT8 *>(piece->payload), length);
    count -= length;
  }
}

// The peer has ended: answered with our FIN once the data before it is read.
err_t PeerEnded(UINT32 index, struct tcp_pcb *pcb)
{
  ZM740SlotNotePeerEnd(index);
  const ZM740SocketRecord &sock = SocketInf[index];
  if (sock.RingWrite == nullptr || sock.RingCount != 0) return ERR_OK;
  return ZM740LwipTcpEndInOrder(pcb);
}

// The window to announce for `sock`'s connection `pcb`: the ring's room, in
// no more segments than the interface takes in a burst.
UINT16 Window(const ZM740SocketRecord *sock, const struct tcp_pcb *pcb, UINT32 held)
{
  const UINT32 room = ZM740TcpRoom(sock, held);
  const UINT32 burst = kSegmentsPerWindow * pcb->mss;
  return static_cast<UINT16>(room < burst ? room : burst);
}

}  // namespace

extern "C" UINT16 ZM740TcpRoom(const ZM740SocketRecord *sock, UINT32 held)
{
  if (sock->RingWrite == nullptr || sock->RingCount + held >= sock->RingSize) return 0;
  const UINT32 room = sock->RingSize - sock->RingCount - held;
  return static_cast<UINT16>(room > 0xFFFF ? 0xFFFF : room);
}

extern "C" UINT32 ZM740TcpHeld(const struct tcp_pcb *pcb)
{
  return pcb->refused_data != nullptr ? pcb->refused_data->tot_len : 0;
}

extern "C" err_t ZM740SocketTCPReceive(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t err)
{
  ++tcppackt;
  const INT32 index = ZM740SlotCarrying(arg, pcb);
  // The slot let go of this block (closed, or taken by another socket):
  // acknowledged and dropped, as lwIP does for a block nobody reads.
  if (index < 0) return tcp_recv_null(nullptr, pcb, p, err);
  if (p == nullptr) return err != ERR_OK ? err_t(ERR_OK) : PeerEnded(index, pcb);
  ZM740SocketRecord *sock = Record(arg);
  const UINT32 room = ZM740TcpRoom(sock, 0);
  if (room == 0) return ERR_MEM;  // lwIP keeps it until the ring has room
  const UINT32 taken = p->tot_len < room ? p->tot_len : room;
  tcp_clear_flags(pcb, TF_ACK_DELAY | TF_ACK_NOW);  // acknowledged as the application reads
  StoreChain(sock, p, taken);
  sock->RingCount += taken;
  const UINT32 held = p->tot_len - taken;
  if (held == 0) {
    pbuf_free(p);
  } else {
    ZM740LwipDropFront(p, taken);
  }
  tcp_recved_ZM740(pcb, Window(sock, pcb, held));
  return held == 0 ? err_t(ERR_OK) : err_t(ERR_MEM);
}

extern "C" void SocketUdpReceive(void *arg, struct udp_pcb *, struct pbuf *p, const ip_addr_t *addr, u16_t port)
{
  if (p == nullptr) return;
  ZM740SocketRecord *sock = Record(arg);
  const bool handed = sock->EventHandler != nullptr;
  UINT8 *position = handed ? sock->RingStart : sock->RingWrite;
  if (position == nullptr || sock->RingSize == 0) {
    pbuf_free(p);
    return;
  }
  if (handed) {
    // The handler reads the datagram from RingStart: it gets as much as the ring holds, unwrapped.
    UINT32 length = pbuf_copy_partial(p, sock->RingStart,
                                      static_cast<u16_t>(p->tot_len < sock->RingSize ? p->tot_len : sock->RingSize), 0);
    pbuf_free(p);
    if (length > kLongestReported) length = kLongestReported;
    UINT32 sender;
    memcpy(&sender, addr, sizeof sender);
    const INT32 index = ZM740SlotIndex(sock);
    const UINT8 generation = index < 0 ? 0 : ZM740SlotGeneration(static_cast<UINT32>(index));
    ZM740UdpDeliveryBegins();  // lwIP may be walking its UDP blocks: a close waits
    sock->EventHandler(sock, sender, port, sock->RingStart, length);
    ZM740UdpDeliveryEnds();
    // The handler may have closed the socket and opened another in the slot.
    if (index >= 0 && ZM740SlotGeneration(static_cast<UINT32>(index)) != generation) return;
    sock->RingCount = 0;
    sock->RingWrite = sock->RingStart;
    return;
  }
  for (struct pbuf *piece = p; piece != nullptr; piece = piece->next) {
    RingStoreDatagram(sock, static_cast<const UINT8 *>(piece->payload), piece->len);
  }
  pbuf_free(p);
}

extern "C" u8_t SocketIPRAWReceive(void *arg, struct raw_pcb *, struct pbuf *p, const ip_addr_t *)
{
  const s16_t header = static_cast<s16_t>((static_cast<const UINT8 *>(p->payload)[0] & 0x0F) * 4);
  if (pbuf_header(p, static_cast<s16_t>(-header)) != 0) return 0;
  ZM740SocketRecord *sock = Record(arg);
  if (sock->RingWrite != nullptr && sock->RingSize != 0) {
    for (struct pbuf *piece = p; piece != nullptr; piece = piece->next) {
      RingStoreDatagram(sock, static_cast<const UINT8 *>(piece->payload), piece->len);
    }
  }
  pbuf_free(p);
  return 1;
}

extern "C" void ZM740TcpRingDrained(UINT32 index, struct tcp_pcb *pcb)
{
  // Within lwIP's input for this very block, lwIP offers held data itself.
  if (pcb->refused_data != nullptr && tcp_input_pcb != pcb) {
    if (tcp_process_refused_data(pcb) == ERR_ABRT) return;
    // The offer may have ended the slot (the peer's end came with the data).
    if (ZM740SlotCarrying(&SocketInf[index], pcb) < 0) return;
  }
  ZM740SocketRecord *sock = &SocketInf[index];
  const UINT32 held = ZM740TcpHeld(pcb);
  const UINT16 room = Window(sock, pcb, held);
  if (sock->RingCount == 0 && sock->RingWrite != nullptr) {
    tcp_recved_socket(pcb, room);
    if (held == 0 && ZM740SlotPeerEnded(index)) ZM740LwipTcpEndInOrder(pcb);
  } else {
    pcb->rcv_wnd = ZM740LwipWindowAtLeastAnnounced(pcb, room);
    pcb->rcv_ann_wnd = pcb->rcv_wnd;  // widened quietly: the next segment carries it
  }
}

extern "C" void ZM740TcpOpeningWindow(struct tcp_pcb *pcb)
{
  if (pcb->state == SYN_RCVD) {
    // Accepted by one of our listeners: no ring until the application gives one.
    if (ZM740SlotIndex(pcb->callback_arg) >= 0) pcb->rcv_wnd = pcb->rcv_ann_wnd = 0;
    return;
  }
  const INT32 index = ZM740SlotIndex(pcb->callback_arg);
  if (pcb->state != CLOSED || index < 0 || SocketInf[index].ConnPcb != pcb) return;
  pcb->rcv_wnd = pcb->rcv_ann_wnd = ZM740TcpRoom(&SocketInf[index], 0);
}

extern "C" UINT8 ZM740TcpUnreadData(const struct tcp_pcb *pcb)
{
  for (UINT32 index = 0; index < SocketNum; ++index) {
    if (ZM740SlotConnection(index) == pcb && (SocketInf[index].RingCount != 0 || pcb->refused_data != nullptr))
      return 1;
  }
  return 0;
}

extern "C" UINT8 tcp_recved_socket(struct tcp_pcb *pcb, UINT16 window)
{
  // Set, not passed through tcp_update_rcv_ann_wnd: lwIP holds back a growth
  // below one MSS, and a small ring would then never reopen.
  pcb->rcv_wnd = ZM740LwipWindowAtLeastAnnounced(pcb, window);
  pcb->rcv_ann_wnd = pcb->rcv_wnd;
  // Before the handshake there is no one to acknowledge: lwIP would send the
  // segment to no address. The window then goes out with the SYN.
  if (pcb->state >= ESTABLISHED) ZM740LwipAcknowledgeNow(pcb);
  return 1;
}

extern "C" void tcp_recved_ZM740(struct tcp_pcb *pcb, UINT16 window)
{
  pcb->rcv_wnd = ZM740LwipWindowAtLeastAnnounced(pcb, window);
  tcp_update_rcv_ann_wnd(pcb);
}
