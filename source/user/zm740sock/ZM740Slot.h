/* What the library keeps per slot beyond the socket record (whose layout the
 * application shares), and the guard for callbacks that run application code. */
#ifndef ZM740SLOT_H
#define ZM740SLOT_H

#include "ZM740SockLwip.h"

/* The slot index of a record of the table's first SocketNum records, or -1. */
INT32 ZM740SlotIndex(const void *record);

/* The TCP connection block of slot `index`, or null when the index is out of
 * range, the slot not open or not TCP, or it has no connection (a listener). */
struct tcp_pcb *ZM740SlotConnection(UINT32 index);

/* The slot of `record` when it is open and still carries TCP block `pcb`, or -1:
 * a callback for a block the slot has let go of must not touch the slot. */
INT32 ZM740SlotCarrying(const void *record, const struct tcp_pcb *pcb);

/* A new socket, or none, in the slot: its generation moves on and what the
 * library noted for the old socket is forgotten. The pool hands the same block
 * address out again, so a caller that ran lwIP compares generations, not blocks. */
void ZM740SlotRenew(UINT32 index);
UINT8 ZM740SlotGeneration(UINT32 index);

/* The peer's FIN, noted until the data before it has been read. */
void ZM740SlotNotePeerEnd(UINT32 index);
bool ZM740SlotPeerEnded(UINT32 index);

/* The peer's reset, noted between lwIP's error report and its removal of the
 * block: the end is then a reset whatever state the block was in. */
void ZM740SlotNotePeerReset(UINT32 index);
bool ZM740SlotPeerReset(UINT32 index);

/* Brackets application code run from inside a TCP callback: Leave tells
 * whether the callback's own block was freed meanwhile, and so whether the
 * callback must answer lwIP with ERR_ABRT. Guards nest. */
struct ZM740BlockGuard {
  const struct tcp_pcb *pcb;
  bool freed;
  ZM740BlockGuard *outer;
};
void ZM740GuardEnter(ZM740BlockGuard *guard, const struct tcp_pcb *pcb);
bool ZM740GuardLeave(ZM740BlockGuard *guard);
/* lwIP is about to free `pcb` (from LwipRemoveTcpPcb). */
void ZM740GuardBlockFreed(const void *pcb);

#endif
