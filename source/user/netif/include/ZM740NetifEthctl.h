/* The interface layer's frame path over the chip's MAC driver. */
#ifndef ZM740NETIFETHCTL_H
#define ZM740NETIFETHCTL_H

#include "ZM740Netif.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The frame path over the driver: received frames are copied into a queue of
 * ZM740_RX_FRAME_SLOTS (ZM740NetifOpts.h) in the Ethernet interrupt, frames
 * sent go out of two DMA buffers in turn; losses and repairs are counted in
 * ZM740NetifFrameCounters. Linking zm740netif_ethctl also makes it
 * ZM740NetifDefaultPort, so ZM740NET_Init opens the MAC with no call of the
 * firmware's own; tests drive the port directly. */
const ZM740MacPort *ZM740NetifEthctlPort(void);

#ifdef __cplusplus
}
#endif

#endif
