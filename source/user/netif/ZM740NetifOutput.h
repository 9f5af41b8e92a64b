/* The layer's IPv4 output: ARP resolution, reporting unresolved UDP and raw sends. */
#ifndef ZM740NETIFOUTPUT_H
#define ZM740NETIFOUTPUT_H

#include "lwip/netif.h"

err_t ZM740NetifOutput(struct netif *netif, struct pbuf *p, const ip4_addr_t *ipaddr);

#endif
