#include "ZM740LwipCompat.h"

#include "zm740sock/zm740sock.h"

#include <string.h>

extern "C" INT8 ZM740LwipErr13(err_t e)
{
  switch (e) {
    case ERR_OK:
      return 0;
    case ERR_MEM:
      return -1;
    case ERR_BUF:
      return -2;
    case ERR_TIMEOUT:
      return -3;
    case ERR_RTE:
      return -4;
    case ERR_ABRT:
      return -5;
    case ERR_RST:
      return -6;
    case ERR_CLSD:
      return -7;
    case ERR_CONN:
      return -8;
    case ERR_VAL:
      return -9;
    case ERR_ARG:
      return -10;
    case ERR_USE:
      return -11;
    case ERR_IF:
      return -12;
    case ERR_ISCONN:
      return -13;
    case ERR_INPROGRESS:
      return -14;
    case ERR_WOULDBLOCK:
      return -1; /* no room now: out of memory */
    case ERR_ALREADY:
      return -14; /* a connect already under way */
    default:
      return -9;
  }
}

extern "C" UINT8 ZM740LwipResult(err_t e)
{
  return ErrorEncode(ZM740LwipErr13(e));
}

extern "C" void ZM740IpFromBytes(ip_addr_t *addr, const UINT8 *bytes)
{
  u32_t word;
  // Copied bytewise because `bytes` need not be aligned; the order is kept, as lwIP stores
  // addresses in network order.
  memcpy(&word, bytes, sizeof word);
  ip4_addr_set_u32(addr, word);
}

extern "C" err_t ZM740LwipTcpEndInOrder(struct tcp_pcb *pcb)
{
  switch (pcb->state) {
    case SYN_RCVD:
    case ESTABLISHED:
    case CLOSE_WAIT:
      return tcp_shutdown(pcb, 0, 1);
    case CLOSED:
    case LISTEN:
    case SYN_SENT:
      return tcp_close(pcb);
    default:
      return ERR_OK;  // our FIN is out already
  }
}

// Keeps a window already promised to the peer from shrinking. With the announced edge at 5000 and
// the next byte at 3000, a window of 1500 gives 2000, and 4096 stays 4096.
extern "C" tcpwnd_size_t ZM740LwipWindowAtLeastAnnounced(const struct tcp_pcb *pcb, UINT16 window)
{
  const tcpwnd_size_t announced =
      TCP_SEQ_GT(pcb->rcv_ann_right_edge, pcb->rcv_nxt) ? tcpwnd_size_t(pcb->rcv_ann_right_edge - pcb->rcv_nxt) : 0;
  return window > announced ? tcpwnd_size_t(window) : announced;
}

extern "C" void ZM740LwipDropFront(struct pbuf *p, UINT32 count)
{
  // `count` must not exceed the chain's total length. Dropping 30 bytes from pieces of 20 and 100
  // leaves lengths 0 and 90, both with a total of 90; the emptied piece stays in the chain.
  for (struct pbuf *piece = p; piece != nullptr && count != 0; piece = piece->next) {
    const u16_t cut = static_cast<u16_t>(piece->len < count ? piece->len : count);
    piece->payload = static_cast<UINT8 *>(piece->payload) + cut;
    piece->len = static_cast<u16_t>(piece->len - cut);
    piece->tot_len = static_cast<u16_t>(piece->tot_len - count);  // all still to drop lies at or after it
    count -= cut;
  }
}

extern "C" const UINT8 *ZM740LwipSegmentData(const struct tcp_seg *seg)
{
  // The payload ends the segment's chain.
  UINT32 offset = static_cast<UINT32>(seg->p->tot_len - seg->len);
  for (const struct pbuf *piece = seg->p; piece != nullptr; piece = piece->next) {
    if (offset < piece->len) return static_cast<const UINT8 *>(piece->payload) + offset;
    offset -= piece->len;
  }
  // Reached by a segment without data, such as a bare FIN, where the offset equals the whole
  // chain's length.
  return nullptr;
}

extern "C" UINT8 ZM740LwipFinWait2Expired(const struct tcp_pcb *pcb)
{
  // The unsigned difference stays right when tcp_ticks wraps around.
  return pcb->state == FIN_WAIT_2 && (pcb->flags & TF_RXCLOSED) == 0 &&
         u32_t(tcp_ticks - pcb->tmr) > TCP_FIN_WAIT_TIMEOUT / TCP_SLOW_INTERVAL;
}

extern "C" void ZM740LwipRetransmitNow(struct tcp_pcb *pcb)
{
  // Early, but at most once a flight and never after lwIP's own timer has
  // fired: it counts as lwIP's retransmission, so backoff and the end of a
  // connection whose peer is gone stay lwIP's, however often it is asked.
  if (pcb->unacked == nullptr || pcb->nrtx != 0) return;
  tcp_rexmit_rto(pcb);
}

extern "C" void ZM740LwipAcknowledgeNow(struct tcp_pcb *pcb)
{
  tcp_ack_now(pcb);
  tcp_output(pcb);
  // tcp_output returns at once while lwIP is processing input for this same connection; the flag
  // is then still set, and the acknowledgement is sent directly.
  if (pcb->flags & TF_ACK_NOW) tcp_send_empty_ack(pcb);
}

namespace {

// Moves the data of one zero-copy piece into lwIP's memory, in place in its chain.
bool CopyPiece(struct pbuf *before, struct pbuf *piece)
{
  struct pbuf *copy = pbuf_alloc(PBUF_RAW, piece->len, PBUF_RAM);
  if (copy == nullptr) return false;
  memcpy(copy->payload, piece->payload, piece->len);
  copy->next = piece->next;
  copy->tot_len = piece->tot_len;
  before->next = copy;
  // Detached before the free, because pbuf_free would otherwise go on to release the rest of the
  // chain, which now belongs to the copy.
  piece->next = nullptr;
  piece->tot_len = piece->len;
  pbuf_free(piece);
  return true;
}

// The header of a segment is lwIP's own; the pieces after it may be the caller's.
bool CopyQueue(struct tcp_seg *seg)
{
  for (; seg != nullptr; seg = seg->next) {
    for (struct pbuf *before = seg->p; before->next != nullptr; before = before->next) {
      if (before->next->type_internal == PBUF_ROM && !CopyPiece(before, before->next)) return false;
    }
  }
  return true;
}

}  // namespace

// After a result of 1 the queues no longer refer to the caller's buffers. On 0 memory ran out
// partway and some still may; a repeated call copies only the remaining pieces.
extern "C" UINT8 ZM740LwipOwnQueuedData(struct tcp_pcb *pcb)
{
  return CopyQueue(pcb->unsent) && CopyQueue(pcb->unacked);
}
