/* What the interface layer calls in the socket library; the library
 * implements them. The application's header (zm740sock/zm740sock.h) carries
 * none of them. The layer never links the library: firmware links both. */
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

/* lwIP frees TCP block `pcb` (the layer's watch, main loop): the slot naming
 * it is cleared and gets SINT_DISCONNECT (ended in LAST-ACK or TIME-WAIT) or
 * SINT_TIMEOUT (a peer's reset in any state, or any other end); a listening
 * block frees its slot silently. */
void LwipRemoveTcpPcb(void *pcb);

/* A destination-unreachable report (the layer's ICMP hook, main loop): the
 * four words into UnreachArg1-4 and GINT_UNREACH raised. */
void LwipUnreachPort(UINT32 a1, UINT32 a2, UINT32 a3, UINT32 a4);

/* The UDP or raw send under way has a next hop with no hardware address yet
 * (the layer's output, main loop): ArpFailed is set, and the library's send
 * returns NET_ERR_SEND_FAILED. */
void LwipArpCheck(void);

/* PingEnable (the layer's ICMP hook, main loop): 0 = echo requests go
 * unanswered. */
UINT8 QueryPingEnable(void);

#ifdef __cplusplus
}
#endif

#endif
