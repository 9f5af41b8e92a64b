/* What the socket library needs from lwIP 2.1.3, in the terms it was made for:
 * IPv4 address records, the private TCP calls, dotted-address text and the
 * 1.3 numbering of lwIP's error values that the result codes are built on. */
#ifndef ZM740LWIPCOMPAT_H
#define ZM740LWIPCOMPAT_H

#include "ZM740BAS.h"
#include "lwip/err.h"
#include "lwip/ip_addr.h"
#include "lwip/inet.h"
#include "lwip/pbuf.h"
#include "lwip/raw.h"
#include "lwip/udp.h"
#include "lwip/tcp.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/etharp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An lwIP 2.1.3 error as the 1.3 series numbered it (0 stays 0); the two
 * newer errors take their nearest older meaning. */
INT8 ZM740LwipErr13(err_t e);

/* The library's result code of an lwIP 2.1.3 error (ErrorEncode of its 1.3 number). */
UINT8 ZM740LwipResult(err_t e);

/* Four address bytes in network order as an lwIP address. */
void ZM740IpFromBytes(ip_addr_t *addr, const UINT8 *bytes);

/* The 1.3 tcp_close of a connection: a FIN, and reception stays open for the
 * peer's reply (2.x's tcp_close stops reception, so data after it resets the
 * connection, and sends a reset while the window is not fully open). A block
 * with nothing to end in order (not yet connected) is closed at once. */
err_t ZM740LwipTcpEndInOrder(struct tcp_pcb *pcb);

/* `window`, raised to what `pcb` has already announced: 2.x queues an
 * out-of-order segment up to the announced edge, trimmed only to rcv_wnd. */
tcpwnd_size_t ZM740LwipWindowAtLeastAnnounced(const struct tcp_pcb *pcb, UINT16 window);

/* Drops the first `count` bytes of a chain in place: lwIP keeps the head
 * pointer of refused data, so the head stays the same pbuf (maybe emptied). */
void ZM740LwipDropFront(struct pbuf *p, UINT32 count);

/* 1.3's seg->dataptr: the first payload byte of a segment (null for a lone FIN). */
const UINT8 *ZM740LwipSegmentData(const struct tcp_seg *seg);

/* Whether a block of ours in FIN-WAIT-2 has waited as long as lwIP lets a
 * closed one wait: 2.x never times out a block that still receives. */
UINT8 ZM740LwipFinWait2Expired(const struct tcp_pcb *pcb);

/* Sends every unacknowledged segment again now, once a flight: nothing when
 * nothing is unacknowledged or lwIP has already sent it again (its timer, with
 * backoff, goes on from there). Counts as one of lwIP's retransmissions. */
void ZM740LwipRetransmitNow(struct tcp_pcb *pcb);

/* Acknowledges now, with the current window: lwIP's output leaves an asked-for
 * acknowledgement unsent while Nagle's rule holds back queued data, so a
 * reopened window would wait for the peer's delayed acknowledgement. */
void ZM740LwipAcknowledgeNow(struct tcp_pcb *pcb);

/* 1.3 copied zero-copy data when it queued a packet; 2.x keeps referring to
 * the caller's buffer. Copies what the queued segments of `pcb` still refer
 * to into lwIP's memory; 0 when that memory ran out. */
UINT8 ZM740LwipOwnQueuedData(struct tcp_pcb *pcb);

#ifdef __cplusplus
}
#endif

#endif
