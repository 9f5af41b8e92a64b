/* lwIP hooks of the interface layer (named in lwipopts.h). */
#ifndef ZM740NETIFHOOKS_H
#define ZM740NETIFHOOKS_H

#include "lwip/err.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tcp_pcb;
struct tcp_hdr;
struct pbuf;
struct netif;
struct ip4_addr;

/* Before lwIP processes segment `hdr` (fields in host order) with payload `p`
 * for `pcb` (a listening block included); its `optlen` bytes of options are
 * the `opt1len` after the header, then the rest at `opt2`. Anything but
 * ERR_OK makes lwIP drop the segment. */
err_t ZM740NetifTcpSegmentArrives(struct tcp_pcb *pcb, const struct tcp_hdr *hdr, u16_t optlen, u16_t opt1len,
                                  const u8_t *opt2, const struct pbuf *p);
/* lwIP sizes the options of a segment of `pcb` (maybe null); returns `length`. */
unsigned char ZM740NetifTcpOptionLength(struct tcp_pcb *pcb, unsigned char length);
/* Every IPv4 packet received; nonzero when the layer consumed it. */
int ZM740NetifIpInput(struct pbuf *p, struct netif *inp);
/* The interface that owns source address `src`, or null for lwIP's own choice. */
struct netif *ZM740NetifRouteFrom(const struct ip4_addr *src);
/* The initial sequence number of a new connection (ZM740NetifIsn.h); ports
 * in host order. Main loop. */
u32_t ZM740NetifTcpIsn(const struct ip4_addr *local, u16_t local_port, const struct ip4_addr *remote,
                       u16_t remote_port);

#ifdef __cplusplus
}
#endif

#endif
