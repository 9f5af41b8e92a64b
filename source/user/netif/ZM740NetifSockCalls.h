/* What the interface layer calls in the socket library beyond the library's
 * public header; the library implements them. The layer never links the
 * library: firmware links both. */
#ifndef ZM740NETIFSOCKCALLS_H
#define ZM740NETIFSOCKCALLS_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tcp_pcb;

/* lwIP is about to queue the SYN or SYN-ACK of `pcb` (the TCP option hook,
 * main loop): the library sets the window the block opens with. */
void ZM740TcpOpeningWindow(struct tcp_pcb *pcb);

/* Nonzero while the library still has data of `pcb` the application has not
 * read; the layer ends a TIME-WAIT block only once it reads 0 (main loop). */
UINT8 ZM740TcpUnreadData(const struct tcp_pcb *pcb);

#ifdef __cplusplus
}
#endif

#endif
