/* Driver of the chip's 10/100 Ethernet MAC: descriptor rings in firmware
 * memory, DMA transmit from the caller's buffer, receive into the ring's
 * buffer, PHY status over the management interface. Valid as C and C++. */
#ifndef ETHCTL_H
#define ETHCTL_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ETHCTL_DEVICE_;
typedef void (*ETHCTL_RX_HANDLER)(struct ETHCTL_DEVICE_ *device);

typedef struct ETHCTL_DEVICE_ {
  void (*open)(ETHCTL_RX_HANDLER rx_handler);
  void (*close)(void);
  INT32 (*xmit)(UINT32 buffer, UINT32 length);
  UINT8 state;
  UINT32 rx_len;
} ETHCTL_DEVICE;

/* Descriptor addresses are 32-bit words: the MAC's DMA sees a 32-bit bus. */
typedef struct {
  UINT32 tx_first;
  UINT32 tx_cur;
  UINT32 tx_last;
  UINT32 tx_count;
  UINT32 rx_first;
  UINT32 rx_cur;
  UINT32 rx_last;
  UINT32 rx_count;
  UINT32 regs;
  UINT16 phy_addr;
  ETHCTL_RX_HANDLER rx_handler;
  UINT32 rx_buf_size;
} ETHCTL_CONTROL;

/* Descriptor words (byte offsets) and their bits */
#define ETHCTL_DES_STATUS  0
#define ETHCTL_DES_CONTROL 4
#define ETHCTL_DES_BUFFER  8
#define ETHCTL_DES_NEXT    12
#define ETHCTL_DES_SIZE    16

#define TXD_OWN             0x80000000UL
#define TXD_RING_END        0x80000000UL
#define TXD_IRQ             0x40000000UL
#define TXD_FIRST           0x10000000UL
#define TXD_LAST            0x08000000UL
#define RXD_OWN             0x80000000UL
#define RXD_RING_END        0x80000000UL
#define RXD_FIRST           0x20000000UL
#define RXD_LAST            0x10000000UL
#define RXD_RX_ERR          0x00040000UL
#define RXD_CRC_ERR         0x00080000UL
#define RXD_ODD_NB          0x00400000UL /* odd nibble count */
#define RXD_ERRORS          (RXD_RX_ERR | RXD_CRC_ERR | RXD_ODD_NB) /* any one refuses the frame */
#define ETHCTL_LEN_MASK     0x7FFUL
#define ETHCTL_MAX_RX_FRAME 1516

extern ETHCTL_DEVICE pETHCTL_Device;
extern ETHCTL_CONTROL pETHCTL_Ctrl;
extern ETHCTL_DEVICE *volatile ethctl_device;
extern ETHCTL_CONTROL *volatile ethctl_control;
extern volatile UINT32 SuccessPackets;
extern volatile UINT8 ReceData;

void malloc_ethctl_device(void);
void ethctl_isr(UINT32 ignored);
void rpkt_finish_handler(void);
UINT32 GetPHYStatus(void);
void ZM381MACTXDMARealloc(void);
UINT32 ClearMacInterrupt(void);
UINT32 ioread32(UINT32 address);
void iowrite32(UINT32 value, UINT32 address);

void ethctl_open(ETHCTL_RX_HANDLER rx_handler);
void ethctl_close(void);
INT32 ethctl_xmit(UINT32 buffer, UINT32 length);
void ethctl_open_control(UINT32 mac_ctrl, UINT32 dma_cfg, UINT32 rx_buf_size, UINT32 poll_timer, UINT32 int_timer,
                         ETHCTL_RX_HANDLER rx_handler);
void alloc_txdes(void);
void alloc_rxdes(void);
/* Register `reg` of the PHY at phy_addr. It spins on RB_ETH_PHY_READ until
 * the management read ends, with no limit: a PHY that never answers hangs it
 * and its callers (GetPHYStatus, ethctl_open, ethctl_isr on a PHY change). */
UINT16 phyread16(UINT32 reg);

/* Gives the receive descriptor at rx_cur back to the MAC's DMA (its status
 * word RXD_OWN alone) and moves rx_cur to the next one. The receive handler
 * calls it once it is done with the frame's buffer (rpkt_finish_handler does
 * it for each segment before a frame's last), and so does whoever takes back
 * a descriptor the driver refused. Interrupt, or main loop with the Ethernet
 * interrupt masked. */
void ethctl_rx_give_back(void);
/* 1 when a receive descriptor with status word `status` is one the driver
 * refused: back from the MAC (RXD_OWN clear) but with no first segment, an
 * error bit (RXD_ERRORS) or a length over ETHCTL_MAX_RX_FRAME. It reaches no
 * handler and stays with software until given back. 0 for one the MAC still
 * holds or one rpkt_finish_handler delivers. Anywhere. */
UINT8 ethctl_rx_refused(UINT32 status);

#ifdef __cplusplus
}
#endif

#endif
