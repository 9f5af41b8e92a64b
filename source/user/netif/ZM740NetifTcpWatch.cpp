/* Tells the library of every TCP block lwIP removes, without changing lwIP.
 * lwIP announces each freed block through the ext-arg destroy callback, but
 * by then most paths have already set its state to CLOSED; so each watched
 * block has a shadow of its last state, refreshed before every segment lwIP
 * gives it, after the timers and after the library's own calls. */
#include "ZM740Netif.h"

#include "ZM740NetifHooks.h"
#include "ZM740LwipCompat.h"
#include "ZM740NetifSockCalls.h"

#include "lwip/memp.h"
#include "lwip/sys.h"

namespace {

struct WatchedBlock {
  struct tcp_pcb *pcb;
  enum tcp_state state;
  u32_t since;  // sys_now() when the watch began: for an accepted block, its SYN
};

WatchedBlock Watched[MEMP_NUM_TCP_PCB + MEMP_NUM_TCP_PCB_LISTEN];
u8_t WatchId;
bool WatchIdTaken;
struct tcp_pcb *ListenReplaces;  // the block tcp_listen is about to free

u8_t WatchSlot()
{
  if (!WatchIdTaken) {
    WatchId = tcp_ext_arg_alloc_id();
    WatchIdTaken = true;
  }
  return WatchId;
}

void BlockFreed(u8_t, void *data)
{
  WatchedBlock *watched = static_cast<WatchedBlock *>(data);
  struct tcp_pcb *pcb = watched->pcb;
  if (pcb == ListenReplaces) return;  // the watch moves to the listening block
  watched->pcb = nullptr;
  // The library reads the state the block had before removal began; the
  // memory goes back to the pool right after this call.
  if (pcb->state == CLOSED) pcb->state = watched->state;
  // lwIP lets go of data it held back for the application everywhere but on
  // a block in TIME-WAIT (a listening block holds none).
  if (pcb->state != LISTEN && pcb->refused_data != nullptr) {
    pbuf_free(pcb->refused_data);
    pcb->refused_data = nullptr;
  }
  LwipRemoveTcpPcb(pcb);
}

err_t ConnectionFromListener(u8_t, struct tcp_pcb_listen *, struct tcp_pcb *pcb)
{
  ZM740NetifWatchTcp(pcb);  // accepted blocks do not inherit ext args
  return ERR_OK;
}

const struct tcp_ext_arg_callbacks WatchCallbacks = {BlockFreed, ConnectionFromListener};

WatchedBlock *WatchOf(const struct tcp_pcb *pcb)
{
  return static_cast<WatchedBlock *>(tcp_ext_arg_get(pcb, WatchSlot()));
}

void NoteState(struct tcp_pcb *pcb)
{
  WatchedBlock *watched = WatchOf(pcb);
  if (watched != nullptr && pcb->state != CLOSED) watched->state = pcb->state;
}

}  // namespace

extern "C" void ZM740NetifWatchTcp(struct tcp_pcb *pcb)
{
  if (WatchOf(pcb) != nullptr) return;
  for (WatchedBlock &watched : Watched) {
    if (watched.pcb != nullptr) continue;
    watched.pcb = pcb;
    watched.state = pcb->state;
    watched.since = sys_now();
    tcp_ext_arg_set_callbacks(pcb, WatchSlot(), &WatchCallbacks);
    tcp_ext_arg_set(pcb, WatchSlot(), &watched);
    return;
  }
}

extern "C" u32_t ZM740NetifTcpWatchedFor(const struct tcp_pcb *pcb)
{
  const WatchedBlock *watched = WatchOf(pcb);
  return watched != nullptr ? u32_t(sys_now() - watched->since) : 0;
}

extern "C" struct tcp_pcb *ZM740NetifTcpListen(struct tcp_pcb *pcb, UINT8 backlog)
{
  WatchedBlock *watched = WatchOf(pcb);
  ListenReplaces = pcb;
  struct tcp_pcb *listening = tcp_listen_with_backlog(pcb, backlog);
  ListenReplaces = nullptr;
  if (listening != nullptr && watched != nullptr) {
    watched->pcb = listening;
    watched->state = LISTEN;
  }
  return listening;
}

extern "C" void ZM740NetifNoteTcpStates(void)
{
  for (WatchedBlock &watched : Watched) {
    if (watched.pcb != nullptr && watched.pcb->state != CLOSED) watched.state = watched.pcb->state;
  }
}

extern "C" err_t ZM740NetifTcpSegmentArrives(struct tcp_pcb *pcb, const struct tcp_hdr *hdr, u16_t optlen,
                                             u16_t opt1len, const u8_t *opt2, const struct pbuf *p)
{
  if (pcb->state == LISTEN) {
    // A new block may push out one in TIME-WAIT or LAST-ACK that reached it
    // earlier in this input: each block's end is told from its state now.
    ZM740NetifNoteTcpStates();
  } else {
    NoteState(pcb);
  }
  const err_t screened = ZM740NetifScreenSegment(pcb, hdr, p);
  if (screened == ERR_OK && pcb->state >= ESTABLISHED) ZM740NetifSackArrives(pcb, hdr, optlen, opt1len, opt2);
  return screened;
}

extern "C" unsigned char ZM740NetifTcpOptionLength(struct tcp_pcb *pcb, unsigned char length)
{
  // The one moment between lwIP setting a new block's default window and
  // queueing its SYN or SYN-ACK: the library puts its ring's window there.
  if (pcb != nullptr && (pcb->state == CLOSED || pcb->state == SYN_RCVD)) ZM740TcpOpeningWindow(pcb);
  return length;
}

extern "C" void RemoveTimeWaiTCP(void)
{
  // A block in TIME-WAIT holds a pool entry for minutes; the library's
  // connections end when the peer's close is acknowledged, and once the
  // application has read what came before it. Other blocks (lwIP used
  // directly) keep lwIP's own TIME-WAIT.
  struct tcp_pcb *pcb = tcp_tw_pcbs;
  while (pcb != nullptr) {
    struct tcp_pcb *next = pcb->next;
    if (WatchOf(pcb) != nullptr && ZM740TcpUnreadData(pcb) == 0) {  // the library's, read to the end
      NoteState(pcb);
      tcp_abort(pcb);
    }
    pcb = next;
  }
}
