/* What lwIP's TCP input gets to see: a SYN for a listener makes room for its
 * half-open block, and segments lwIP 2.1.3 would take although the peer has
 * no right to send them are dropped. */
#include "ZM740Netif.h"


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

}  // namespace

extern "C" err_t ZM740NetifScreenSegment(struct tcp_pcb *pcb, const struct tcp_hdr *hdr)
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
  if (Synchronized(pcb) && !AcknowledgesRightly(pcb, hdr)) return ERR_VAL;
  return ERR_OK;
}
