/* Ends of blocks that lwIP is working on at this moment: the TCP block whose
 * segment lwIP's input is processing (ending it now would lose the data lwIP
 * still holds for it), and UDP blocks while lwIP walks its list to deliver a
 * datagram (freeing one would pull the list from under the walk). Such blocks
 * are detached at once, so no callback reaches a slot, and ended when lwIP's
 * input has returned. */
#ifndef ZM740DEFERRED_H
#define ZM740DEFERRED_H

#include "ZM740SockLwip.h"

/* Whether ending `pcb` now must wait: it is the block lwIP's input is processing. */
bool ZM740TcpEndMustWait(const struct tcp_pcb *pcb);
/* Detaches `pcb` and aborts it (with a reset when `reset`) once input returns. */
void ZM740EndTcpLater(struct tcp_pcb *pcb, bool reset);

/* Brackets the delivery of a datagram to a UDP socket's handler. */
void ZM740UdpDeliveryBegins(void);
void ZM740UdpDeliveryEnds(void);
/* Removes `pcb` now, or (during a delivery) detaches it and removes it once input returns. */
void ZM740RemoveUdp(struct udp_pcb *pcb);

/* lwIP is about to free `pcb`: a deferred end of it is forgotten. */
void ZM740ForgetDeferredEnd(const void *pcb);
/* Ends what waited. Main task, after lwIP's input. */
void ZM740FinishDeferredEnds(void);

#endif
