/* The library's routines that lwIP calls or that take lwIP records. */
#ifndef ZM740SOCKLWIP_H
#define ZM740SOCKLWIP_H

#include "zm740sock/zm740sock.h"
#include "ZM740LwipCompat.h"
#include "ZM740NetifSockCalls.h" /* the calls the interface layer makes here */

#ifdef __cplusplus
extern "C" {
#endif

/* Receiving (lwIP callbacks and the window) */
err_t ZM740SocketTCPReceive(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t err);
void SocketUdpReceive(void *arg, struct udp_pcb *pcb, struct pbuf *p, const ip_addr_t *addr, u16_t port);
u8_t SocketIPRAWReceive(void *arg, struct raw_pcb *pcb, struct pbuf *p, const ip_addr_t *addr);
UINT8 tcp_recved_socket(struct tcp_pcb *pcb, UINT16 window);
void tcp_recved_ZM740(struct tcp_pcb *pcb, UINT16 window);
void ZM740TCPError(void *arg, err_t err);

/* Connections (lwIP callbacks) */
err_t ZM740TCPServerAccept(void *arg, struct tcp_pcb *newpcb, err_t err);
err_t LwipTcpConnectedCallBack(void *arg, struct tcp_pcb *pcb, err_t err);
err_t LwipTCPSendCallBack(void *arg, struct tcp_pcb *pcb, u16_t len);
err_t LwipTCPPollCallBack(void *arg, struct tcp_pcb *pcb);

/* The window the ring of `sock` allows: its free space less `held` bytes that
 * lwIP still keeps for it, at most 65535. */
UINT16 ZM740TcpRoom(const ZM740SocketRecord *sock, UINT32 held);

/* Bytes lwIP keeps for `pcb` because the ring had no room for them. */
UINT32 ZM740TcpHeld(const struct tcp_pcb *pcb);

/* After the application took data out of the ring of open slot `index`, or
 * gave it a new ring: lwIP offers what it held, the window follows the ring
 * (announced at once when the ring is empty, else widened quietly), and a
 * peer's end waiting behind the data is answered once nothing is left. */
void ZM740TcpRingDrained(UINT32 index, struct tcp_pcb *pcb);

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
