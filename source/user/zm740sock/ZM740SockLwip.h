/* The library's routines that lwIP calls or that take lwIP records. */
#ifndef ZM740SOCKLWIP_H
#define ZM740SOCKLWIP_H

#include "zm740sock/zm740sock.h"
#include "ZM740LwipCompat.h"

#ifdef __cplusplus
extern "C" {
#endif

err_t ZM740SocketTCPReceive(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t err);
void SocketUdpReceive(void *arg, struct udp_pcb *pcb, struct pbuf *p, const ip_addr_t *addr, u16_t port);
u8_t SocketIPRAWReceive(void *arg, struct raw_pcb *pcb, struct pbuf *p, const ip_addr_t *addr);
UINT8 tcp_recved_socket(struct tcp_pcb *pcb, UINT16 window);
void tcp_recved_ZM740(struct tcp_pcb *pcb, UINT16 window);
void ZM740TCPError(void *arg, err_t err);

/* tcp_close with a FIN: lwIP 2.x resets instead while its receive window is
 * not fully open or refused data waits, and here the window follows the ring. */
err_t ZM740TcpCloseInOrder(struct tcp_pcb *pcb);

/* Before a free slot is given to a new socket: a TCP block that the slot
 * still names (closed, but not yet removed by lwIP) stops calling back into
 * the slot and finishes its close on its own. */
void ZM740DetachSlot(UINT32 index);

/* A second init ends the sockets of the first: every block a slot still names
 * is released (TCP connections aborted), so none calls back into the table. */
void ZM740ReleaseSlot(UINT32 index);

#ifdef __cplusplus
}
#endif

#endif
