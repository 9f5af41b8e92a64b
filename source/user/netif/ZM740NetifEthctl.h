/* The interface layer's frame path over the chip's MAC driver. */
#ifndef ZM740NETIFETHCTL_H
#define ZM740NETIFETHCTL_H

#include "ZM740Netif.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZM740_MAX_TX_DESCRIPTORS 15
#define ZM740_RX_BUFFER_BYTES 2048 /* RxBufSize is at most 2047 */
#define ZM740_TX_BUFFER_BYTES 2048

/* Memory the MAC's DMA reads and writes. */
typedef struct {
  UINT8 tx_descriptors[ZM740_MAX_TX_DESCRIPTORS * 16];
  UINT8 rx_descriptor[16];
  UINT8 rx_buffer[ZM740_RX_BUFFER_BYTES];
  UINT8 tx_buffer[ZM740_TX_BUFFER_BYTES];
} ZM740DmaMemory;

/* Where the DMA memory lies: placed by the firmware's memory map. */
ZM740DmaMemory *ZM740NetifDmaArea(void);

/* The MAC port to attach with ZM740NetifAttachMac before ZM740NET_Init. */
const ZM740MacPort *ZM740NetifEthctlPort(void);

#ifdef __cplusplus
}
#endif

#endif
