/* What lwIP's TCP input gets to see: a SYN for a listener makes room for its
 * half-open block, and segments lwIP 2.1.3 would take although the peer has
 * no right to send them, or would keep where it has no room, are dropped. */
#include "ZM740Netif.h"
#include "ZM740NetifOpts.h"

#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/tcp.h"

namespace {

bool Closing(const struct tcp_pcb *pcb)
{
  return pcb->state == FIN_WAIT_1 || pcb->state == FIN_WAIT_2 || pcb->state == CLOSING;
}

// The states in which every segment must acknowledge something we sent; in
// TIME-WAIT lwIP only acknowledges what arrives.
bool Synchronized(const struct tcp_pcb *pcb)
{
  return pcb->state >= ESTABLISHED && pcb->state != TIME_WAIT;
}

// Checks a segment of a synchronized connection as RFC 9293 orders them
// (3.10.7.4): a reset or SYN is lwIP's to judge; then a segment without ACK
// is dropped, and one acknowledging what was never sent is dropped with an
// acknowledgement. lwIP 2.1.3 would take the data of both.
bool AcknowledgesRightly(struct tcp_pcb *pcb, const struct tcp_hdr *hdr)
{
  const u16_t flags = TCPH_FLAGS(hdr);
  if ((flags & (TCP_RST | TCP_SYN)) != 0) return true;
  if ((flags & TCP_ACK) == 0) return false;
  if (TCP_SEQ_GT(hdr->ackno, pcb->snd_nxt)) {
    tcp_send_empty_ack(pcb);
    return false;
  }
  return true;
}

// Pool buffers the out-of-order queues of all connections hold.
u32_t QueuedOutOfOrder()
{
  u32_t held = 0;
  for (const struct tcp_pcb *pcb = tcp_active_pcbs; pcb != nullptr; pcb = pcb->next) {
    for (const struct tcp_seg *seg = pcb->ooseq; seg != nullptr; seg = seg->next) held += pbuf_clen(seg->p);
  }
  return held;
}

// Whether the segment's data runs past a FIN the out-of-order queue holds:
// lwIP 2.1.3 then moves that FIN onto a segment already cut to the window,
// one past it (rcv_wnd wraps).
bool RunsPastQueuedFin(const struct tcp_pcb *pcb, const struct tcp_hdr *hdr, const struct pbuf *p)
{
  // Queued headers are those lwIP received, in host order.
  for (const struct tcp_seg *seg = pcb->ooseq; seg != nullptr; seg = seg->next) {
    if ((TCPH_FLAGS(seg->tcphdr) & TCP_FIN) != 0)
      return TCP_SEQ_GT(hdr->seqno + p->tot_len, seg->tcphdr->seqno + seg->len);
  }
  return false;
}

// Whether an early segment (in the window, not at its left edge) may join the
// out-of-order queue. lwIP 2.1.3 queues one whole, even where it ends past the
// window or its FIN lies one past it, and takes it in beyond rcv_wnd once the
// gap fills (rcv_wnd wraps): only one inside what the peer was offered is
// queued (the library may widen rcv_wnd before announcing it, and narrow it
// back to the announced edge). A peer never sends past that edge, and one
// sending early segments may not hold more of the receive pool than its
// share: dropped, either is sent again.
bool MayQueueEarly(const struct tcp_pcb *pcb, const struct tcp_hdr *hdr, const struct pbuf *p)
{
  const u32_t seqno = hdr->seqno;
  const u32_t length = p->tot_len + ((TCPH_FLAGS(hdr) & TCP_FIN) != 0 ? 1u : 0u);
  const u32_t window_edge = pcb->rcv_nxt + pcb->rcv_wnd;
  if (length == 0 || !TCP_SEQ_BETWEEN(seqno, pcb->rcv_nxt + 1, window_edge - 1)) return true;  // lwIP's own case
  const u32_t edge = TCP_SEQ_LT(pcb->rcv_ann_right_edge, window_edge) ? pcb->rcv_ann_right_edge : window_edge;
  return !TCP_SEQ_GT(seqno + length, edge) && QueuedOutOfOrder() < ZM740_OUT_OF_ORDER_POOL_SHARE;
}

}  // namespace

extern "C" err_t ZM740NetifScreenSegment(struct tcp_pcb *pcb, const struct tcp_hdr *hdr, const struct pbuf *p)
{
  const u16_t flags = TCPH_FLAGS(hdr);
  if (pcb->state == LISTEN) {
    const bool syn = (flags & (TCP_SYN | TCP_ACK | TCP_RST)) == TCP_SYN;
    return !syn || ZM740NetifMakeRoomForSyn(pcb) ? err_t(ERR_OK) : err_t(ERR_MEM);
  }
  // Moving on to TIME-WAIT, lwIP drops the data it still holds back for the
  // application: a closing block holding some takes no segment but a reset
  // (the peer sends the rest again) until the application has taken that data.
  if (Closing(pcb) && pcb->refused_data != nullptr && (flags & TCP_RST) == 0) return ERR_INPROGRESS;
  if (!Synchronized(pcb)) return ERR_OK;
  if (!AcknowledgesRightly(pcb, hdr)) return ERR_VAL;
  if (RunsPastQueuedFin(pcb, hdr, p) || !MayQueueEarly(pcb, hdr, p)) {
    tcp_send_empty_ack(pcb);  // the duplicate acknowledgement lwIP would have sent
    return ERR_VAL;
  }
  return ERR_OK;
}
