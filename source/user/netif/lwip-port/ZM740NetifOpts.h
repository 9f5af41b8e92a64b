/* Options of the interface layer with their defaults: a value set in
 * lwipopts.h (where the lwIP pools are sized with it) or on the compiler's
 * command line wins. */
#ifndef ZM740NETIFOPTS_H
#define ZM740NETIFOPTS_H

#include "lwipopts.h"

/* Received frames the Ethernet interrupt can hold for the main loop, each
 * slot the size of the longest frame; a frame finding every slot taken is
 * dropped and counted. */
#ifndef ZM740_RX_FRAME_SLOTS
#define ZM740_RX_FRAME_SLOTS 4
#endif

/* Polls of a transmit wait without a tick of LocalTime after which the clock
 * is taken to stand still (interrupts off, so no transmit-done either) and
 * the frame is given up: about a second on the chip at 100 MHz. A host polls
 * ten million times in some 4 ms, sooner than its clock ticks (5 ms on the
 * virtual board, 10 ms in tests), and gave up frames its MAC model was still
 * to take: there it is about 100 ms. */
#ifndef ZM740_POLLS_WITHOUT_TICK
#if defined(__arm__)
#define ZM740_POLLS_WITHOUT_TICK 10000000
#else
#define ZM740_POLLS_WITHOUT_TICK 300000000
#endif
#endif

/* Half-open connections (SYN received, handshake not complete) each
 * listener may hold, how long one may wait for the peer's acknowledgement,
 * and how long it is kept at least before a new SYN may take its place: a
 * real client on the LAN answers within milliseconds, so a spoofed SYN flood
 * recycles its own blocks, oldest first, while a burst of real clients is
 * not cut off mid-handshake. With lwIP's own limit of 20 s some 25 spoofed
 * SYNs locked every new connection out. */
#ifndef ZM740_HALF_OPEN_PER_LISTENER
#define ZM740_HALF_OPEN_PER_LISTENER 8
#endif
#ifndef ZM740_HALF_OPEN_MS
#define ZM740_HALF_OPEN_MS 4000
#endif
#ifndef ZM740_HALF_OPEN_KEPT_MS
#define ZM740_HALF_OPEN_KEPT_MS 50
#endif

/* Pool buffers the out-of-order queues of all connections may hold between
 * them (each one at most TCP_OOSEQ_MAX_PBUFS): the rest of the pool is left
 * for frames in order and for data a full ring refused, so a flood of early
 * segments cannot leave the receive path without buffers. */
#ifndef ZM740_OUT_OF_ORDER_POOL_SHARE
#define ZM740_OUT_OF_ORDER_POOL_SHARE (PBUF_POOL_SIZE / 2)
#endif

#endif
