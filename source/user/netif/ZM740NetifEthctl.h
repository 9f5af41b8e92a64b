/* The interface layer's frame path over the chip's MAC driver. */
#ifndef ZM740NETIFETHCTL_H
#define ZM740NETIFETHCTL_H

#include "ZM740Netif.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The MAC port to attach with ZM740NetifAttachMac before ZM740NET_Init. */
const ZM740MacPort *ZM740NetifEthctlPort(void);

#ifdef __cplusplus
}
#endif

#endif
