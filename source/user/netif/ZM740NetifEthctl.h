/* The interface layer's frame path over the chip's MAC driver. */
#ifndef ZM740NETIFETHCTL_H
#define ZM740NETIFETHCTL_H

#include "ZM740Netif.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The frame path over the driver. Linking zm740netif_ethctl also makes it
 * ZM740NetifDefaultPort, so ZM740NET_Init opens the MAC with no call of the
 * firmware's own; tests drive the port directly. */
const ZM740MacPort *ZM740NetifEthctlPort(void);

#ifdef __cplusplus
}
#endif

#endif
