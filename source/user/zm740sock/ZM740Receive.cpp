/* lwIP's receive callbacks: arriving data goes into the socket's ring at once. */
#include "ZM740SockLwip.h"

#include "ZM740Ring.h"

#include <string.h>

UINT32 tcppackt;

namespace {

constexpr UINT32 kLongestReported = 4096;

ZM740SocketRecord *Record(void *arg)
{
  return static_cast<ZM740SocketRecord *>(arg);
}

}  // namespace

extern "C" err_t ZM740SocketTCPReceive(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t err)
{
  ++tcppackt;
  ZM740SocketRecord *sock = Record(arg);
  if (sock->RingWrite == nullptr) return ERR_MEM;  // lwIP keeps it until the socket has a ring
  if (p == nullptr) return err != ERR_OK ? err_t(ERR_OK) : ZM740TcpCloseInOrder(pcb);
  // A segment beyond the ring's free space (a window announced before the
  // ring was small) waits in lwIP rather than overwrite unread data.
  if (p->tot_len > sock->RingSize - sock->RingCount) return ERR_MEM;
  tcp_clear_flags(pcb, TF_ACK_DELAY | TF_ACK_NOW);  // acknowledged as the application reads
  for (struct pbuf *piece = p; piece != nullptr; piece = piece->next) {
    RingStoreSegment(sock, static_cast<const UINT8 *>(piece->payload), piece->len);
  }
  sock->RingCount += p->tot_len;
  pbuf_free(p);
  tcp_recved_ZM740(pcb, static_cast<UINT16>(sock->RingSize - sock->RingCount));
  return ERR_OK;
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
    UINT32 length = pbuf_copy_partial(p, sock->RingStart, static_cast<u16_t>(p->tot_len < sock->RingSize ? p->tot_len : sock->RingSize), 0);
    pbuf_free(p);
    if (length > kLongestReported) length = kLongestReported;
    UINT32 sender;
    memcpy(&sender, addr, sizeof sender);
    sock->EventHandler(sock, sender, port, sock->RingStart, length);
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

extern "C" err_t ZM740TcpCloseInOrder(struct tcp_pcb *pcb)
{
  if (pcb->refused_data != nullptr) {  // nobody will read it after the close
    pbuf_free(pcb->refused_data);
    pcb->refused_data = nullptr;
  }
  pcb->rcv_wnd = TCP_WND_MAX(pcb);
  return tcp_close(pcb);
}

extern "C" UINT8 tcp_recved_socket(struct tcp_pcb *pcb, UINT16 window)
{
  pcb->rcv_wnd = window;
  pcb->rcv_ann_wnd = window;
  if (window != 0) tcp_update_rcv_ann_wnd(pcb);
  // Before the handshake there is no one to acknowledge: lwIP would send the
  // segment to no address. The window then goes out with the SYN.
  if (pcb->state >= ESTABLISHED) {
    tcp_set_flags(pcb, TF_ACK_NOW);
    tcp_output(pcb);
  }
  return 1;
}

extern "C" void tcp_recved_ZM740(struct tcp_pcb *pcb, UINT16 window)
{
  pcb->rcv_wnd = window;
  tcp_update_rcv_ann_wnd(pcb);
}
