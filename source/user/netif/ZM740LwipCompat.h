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

/* Four address bytes in network order as an lwIP address. */
void ZM740IpFromBytes(ip_addr_t *addr, const UINT8 *bytes);

#ifdef __cplusplus
}
#endif

#endif
