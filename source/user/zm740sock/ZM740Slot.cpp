/* Per-slot generation and pending end, and the guard of callbacks that run
 * application code. */
#include "ZM740Slot.h"

namespace {

UINT8 Generation[ZM740_MAX_SOCKETS];
UINT32 PeerEnded;  // one bit per slot
UINT32 PeerReset;  // one bit per slot
ZM740BlockGuard *Innermost;

// The index must be below 32, the width of the mask.
UINT32 Bit(UINT32 index)
{
  return 1UL << index;
}

}  // namespace

INT32 ZM740SlotIndex(const void *record)
{
  const ZM740SocketRecord *sock = static_cast<const ZM740SocketRecord *>(record);
  for (UINT32 index = 0; index < SocketNum; ++index) {
    // Matching by address means a null or foreign pointer is never dereferenced.
    if (sock == &SocketInf[index]) return static_cast<INT32>(index);
  }
  return -1;
}

struct tcp_pcb *ZM740SlotConnection(UINT32 index)
{
  if (index >= SocketNum) return nullptr;
  const ZM740SocketRecord &slot = SocketInf[index];
  if (slot.State != SOCK_OPEN || slot.Protocol != PROTO_TCP) return nullptr;
  return static_cast<struct tcp_pcb *>(slot.ConnPcb);
}

INT32 ZM740SlotCarrying(const void *record, const struct tcp_pcb *pcb)
{
  const INT32 index = ZM740SlotIndex(record);
  // A null pcb is refused explicitly, as it would equal the null that ZM740SlotConnection returns
  // for a closed or listening slot.
  if (index < 0 || pcb == nullptr || ZM740SlotConnection(static_cast<UINT32>(index)) != pcb) return -1;
  return index;
}

void ZM740SlotRenew(UINT32 index)
{
  ++Generation[index];
  PeerEnded &= ~Bit(index);
  PeerReset &= ~Bit(index);
}

UINT8 ZM740SlotGeneration(UINT32 index)
{
  return Generation[index];
}

void ZM740SlotNotePeerEnd(UINT32 index)
{
  PeerEnded |= Bit(index);
}

bool ZM740SlotPeerEnded(UINT32 index)
{
  return (PeerEnded & Bit(index)) != 0;
}

void ZM740SlotNotePeerReset(UINT32 index)
{
  PeerReset |= Bit(index);
}

bool ZM740SlotPeerReset(UINT32 index)
{
  return (PeerReset & Bit(index)) != 0;
}

void ZM740GuardEnter(ZM740BlockGuard *guard, const struct tcp_pcb *pcb)
{
  guard->pcb = pcb;
  guard->freed = false;
  guard->outer = Innermost;
  Innermost = guard;
}

bool ZM740GuardLeave(ZM740BlockGuard *guard)
{
  // Guards must leave in the reverse order of entry, or Innermost would name the wrong one.
  Innermost = guard->outer;
  return guard->freed;
}

void ZM740GuardBlockFreed(const void *pcb)
{
  // Walks every level, since nested callbacks may guard the same block and each has to learn that
  // it is gone.
  for (ZM740BlockGuard *guard = Innermost; guard != nullptr; guard = guard->outer) {
    if (guard->pcb == pcb) guard->freed = true;
  }
}
