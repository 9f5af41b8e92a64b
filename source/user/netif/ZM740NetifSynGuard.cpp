/* Half-open connections under a SYN flood: each listener holds at most its
 * share, the oldest giving way to a new SYN once it had time to complete its
 * handshake, and none waits longer than its lifetime for the peer's
 * acknowledgement. A real client's handshake completes within a round trip,
 * long before a spoofed one is pushed out. */
#include "ZM740Netif.h"

#include "ZM740NetifOpts.h"

#include "lwip/memp.h"
#include "lwip/priv/tcp_priv.h"

namespace {

u32_t Age(const struct tcp_pcb *pcb)
{
  return ZM740NetifTcpWatchedFor(pcb);
}

u32_t Count(const struct tcp_pcb *list)
{
  u32_t count = 0;
  for (; list != nullptr; list = list->next) ++count;
  return count;
}

bool PoolExhausted()
{
  return Count(tcp_active_pcbs) + Count(tcp_tw_pcbs) + Count(tcp_bound_pcbs) >= MEMP_NUM_TCP_PCB;
}

// Freed without a reset: the peer of a spoofed SYN is nobody, and the board
// must not answer a flood with one more packet per SYN.
void Drop(struct tcp_pcb *pcb)
{
  tcp_abandon(pcb, 0);
}

// Frees `oldest` to make room, if it had its time; else the new SYN waits.
bool GiveWay(struct tcp_pcb *oldest)
{
  if (oldest == nullptr || Age(oldest) < ZM740_HALF_OPEN_KEPT_MS) return false;
  Drop(oldest);
  return true;
}

}  // namespace

extern "C" bool ZM740NetifMakeRoomForSyn(const struct tcp_pcb *listener)
{
  struct tcp_pcb *oldestOwn = nullptr;
  struct tcp_pcb *oldestAny = nullptr;
  u32_t own = 0;
  for (struct tcp_pcb *pcb = tcp_active_pcbs; pcb != nullptr; pcb = pcb->next) {
    if (pcb->state != SYN_RCVD) continue;
    if (oldestAny == nullptr || Age(pcb) >= Age(oldestAny)) oldestAny = pcb;  // the list runs newest first
    if (pcb->listener != reinterpret_cast<const struct tcp_pcb_listen *>(listener)) continue;
    ++own;
    if (oldestOwn == nullptr || Age(pcb) >= Age(oldestOwn)) oldestOwn = pcb;
  }
  if (own >= ZM740_HALF_OPEN_PER_LISTENER) return GiveWay(oldestOwn);
  if (PoolExhausted()) return GiveWay(oldestAny);
  return true;
}

extern "C" void ZM740NetifExpireHalfOpen(void)
{
  struct tcp_pcb *pcb = tcp_active_pcbs;
  while (pcb != nullptr) {
    struct tcp_pcb *next = pcb->next;
    if (pcb->state == SYN_RCVD && Age(pcb) >= ZM740_HALF_OPEN_MS) Drop(pcb);
    pcb = next;
  }
}
