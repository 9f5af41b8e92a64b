/* Set-up, descriptor rings, open, close and transmit of the MAC driver. */
#include "ethctl.h"

#include "EthctlDescriptor.h"
#include "EthctlPhy.h"
#include "EthctlRegs.h"
#include "ZM740Netif.h"
#include "zm740sock/zm740sock.h"

ETHCTL_DEVICE pETHCTL_Device;
ETHCTL_CONTROL pETHCTL_Ctrl;
// Both pointers are null until malloc_ethctl_device has run, so it must come before open and
// transmit.
ETHCTL_DEVICE *volatile ethctl_device;
ETHCTL_CONTROL *volatile ethctl_control;
// A busy flag rather than a count: ethctl_xmit sets it to 1, and the transmit-done interrupt sets
// it back to 0.
volatile UINT32 SuccessPackets;
volatile UINT8 ReceData;

namespace {

constexpr UINT32 kMacCtrlOpen = RB_ETH_TXDMA_EN | RB_ETH_RXDMA_EN | RB_ETH_TX_EN | RB_ETH_RX_EN | RB_ETH_CRC_APPEND;
constexpr UINT32 kDmaCfgOpen =
    ETH_FIELD(RB_ETH_DMA_RX_LOW_THR, 2) | ETH_FIELD(RB_ETH_DMA_RX_HIGH_THR, 6) | RB_ETH_DMA_RX_THR_EN | RB_ETH_DMA_ARB;
constexpr UINT32 kPollTimerOpen = ETH_FIELD(RB_ETH_POLL_RX_COUNT, 1);  // no transmit polling: xmit demands it
constexpr UINT32 kIntTimerOpen = ETH_FIELD(RB_ETH_INT_TX_THR, 1);

void ClearDescriptors(UINT32 first, UINT32 count)
{
  for (UINT32 i = 0; i < count * ETHCTL_DES_SIZE; i += 4) *EthctlWord(first + i) = 0;
}

void LinkRing(UINT32 first, UINT32 last, UINT32 count)
{
  // The loop also points the last descriptor past the end of the ring; the store after it corrects
  // that, so it must stay last. Three descriptors at 0x100 link to 0x110, 0x120 and 0x100. A
  // single one links to itself.
  for (UINT32 i = 0; i < count; ++i) {
    const UINT32 descriptor = first + i * ETHCTL_DES_SIZE;
    *EthctlDes(descriptor, ETHCTL_DES_NEXT) = descriptor + ETHCTL_DES_SIZE;
  }
  *EthctlDes(last, ETHCTL_DES_NEXT) = first;
}

// For the address 02:00:00:01:02:03 the low register gets 0x00010203 and the high one 0x0200.
void WriteStationAddress(const UINT8 *mac)
{
  R32_ETH_MAC_LOW = (UINT32)mac[2] << 24 | (UINT32)mac[3] << 16 | (UINT32)mac[4] << 8 | mac[5];  // bytes 2-5, 2 highest
  R32_ETH_MAC_HIGH = (UINT32)mac[0] << 8 | mac[1];  // bytes 0-1 in bits 0-15
}

}  // namespace

// Allocates nothing: it points the globals at static storage and fills in the ring sizes that
// alloc_txdes and alloc_rxdes rely on.
void malloc_ethctl_device(void)
{
  ethctl_control = &pETHCTL_Ctrl;
  ethctl_device = &pETHCTL_Device;
  pETHCTL_Device.open = ethctl_open;
  pETHCTL_Device.close = ethctl_close;
  pETHCTL_Device.xmit = ethctl_xmit;
  pETHCTL_Device.state = 0;
  pETHCTL_Device.rx_len = 0;
  pETHCTL_Ctrl.regs = BA_ETH;
  pETHCTL_Ctrl.tx_count = TxQueueEntries;
  pETHCTL_Ctrl.rx_count = 1;
  pETHCTL_Ctrl.phy_addr = 16;
}

void alloc_txdes(void)
{
  ETHCTL_CONTROL *control = ethctl_control;
  control->tx_first = control->tx_cur = (UINT32)TX_DESC_ADDR;
  // Address of the last descriptor, not the end of the ring: four descriptors at 0x1000 give
  // 0x1030.
  control->tx_last = control->tx_first + ETHCTL_DES_SIZE * control->tx_count - ETHCTL_DES_SIZE;
  // Clearing also removes TXD_OWN, so the DMA owns no transmit descriptor until ethctl_xmit hands
  // one over.
  ClearDescriptors(control->tx_first, control->tx_count);
  *EthctlDes(control->tx_last, ETHCTL_DES_CONTROL) |= TXD_RING_END;
  LinkRing(control->tx_first, control->tx_last, control->tx_count);
}

void alloc_rxdes(void)
{
  ETHCTL_CONTROL *control = ethctl_control;
  control->rx_first = control->rx_cur = (UINT32)RX_DESC_ADDR;
  control->rx_last = control->rx_first + ETHCTL_DES_SIZE * control->rx_count - ETHCTL_DES_SIZE;
  ClearDescriptors(control->rx_first, control->rx_count);
  *EthctlDes(control->rx_last, ETHCTL_DES_CONTROL) |= RXD_RING_END;
  *EthctlDes(control->rx_first, ETHCTL_DES_STATUS) |= RXD_OWN;
  // The ORs work as plain stores because the words were cleared above. The length field holds 11
  // bits, so rx_buf_size must stay at or below 2047; 2048 would be stored as 0.
  for (UINT32 i = 0; i < control->rx_count; ++i) {
    const UINT32 descriptor = control->rx_first + i * ETHCTL_DES_SIZE;
    *EthctlDes(descriptor, ETHCTL_DES_CONTROL) |= control->rx_buf_size & ETHCTL_LEN_MASK;
    *EthctlDes(descriptor, ETHCTL_DES_BUFFER) |= (UINT32)RX_BUF_ADDR + i * control->rx_buf_size;
  }
  LinkRing(control->rx_first, control->rx_last, control->rx_count);
}

void ethctl_open(ETHCTL_RX_HANDLER rx_handler)
{
  ethctl_open_control(kMacCtrlOpen, kDmaCfgOpen, ZM740Cfg.RxBufSize, kPollTimerOpen, kIntTimerOpen, rx_handler);
}

void ethctl_open_control(UINT32 mac_ctrl, UINT32 dma_cfg, UINT32 rx_buf_size, UINT32 poll_timer, UINT32 int_timer,
                         ETHCTL_RX_HANDLER rx_handler)
{
  if (ethctl_device == nullptr || ethctl_control == nullptr) return;
  R32_ETH_MAC_CTRL = RB_ETH_RESET;  // reset alone: DMA, transmitter and receiver stop
  alloc_txdes();
  ethctl_control->rx_buf_size = rx_buf_size;
  alloc_rxdes();
  ethctl_control->rx_handler = rx_handler;
  R32_ETH_TX_RING = ethctl_control->tx_first;  // descriptor addresses, whole words
  R32_ETH_RX_RING = ethctl_control->rx_first;
  R32_ETH_INT_ENABLE = ETH_INT_ENABLE_OPEN;
  WriteStationAddress((const UINT8 *)ZM740MACAddr);
  R32_ETH_INT_TIMER = int_timer;  // the caller's timer and DMA words, as given
  R32_ETH_POLL_TIMER = poll_timer;
  R32_ETH_DMA_CFG = dma_cfg;
  (void)phyread16(MII_BMSR);
  const UINT16 control = phyread16(MII_BMCR);
  R32_ETH_MAC_CTRL = EthctlMacModeFor(R32_ETH_MAC_CTRL, control);  // RB_ETH_FULL_DUPLEX, RB_ETH_SPEED_100
  R32_ETH_MAC_CTRL =
      R32_ETH_MAC_CTRL | mac_ctrl | RB_ETH_RX_BROADCAST;  // the caller's bits, broadcasts taken: the MAC runs
}

void ethctl_close(void)
{
  R32_ETH_MAC_CTRL = RB_ETH_RESET;  // reset alone: the MAC stops
}

// The DMA reads the frame straight from `buffer`, so the caller must leave it unchanged until the
// transmit-done interrupt. The return value is 1 in every case and says nothing about delivery.
INT32 ethctl_xmit(UINT32 buffer, UINT32 length)
{
  // tx_cur moves on only in the interrupt routine, so a second call before that meets the same
  // descriptor. If the DMA still owns it, the ring is rebuilt and the waiting frame is dropped.
  if (*EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_STATUS) & TXD_OWN) ZM381MACTXDMARealloc();
  *EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_BUFFER) = buffer;
  // Clears the previous frame's length and flags but keeps the ring-end bit, which marks where the
  // DMA must wrap.
  volatile UINT32 *control = EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_CONTROL);
  *control = *control & TXD_RING_END;
  // A 60-byte frame gives 0x5800003C, or 0xD800003C in the last descriptor. TXD_OWN is stored only
  // after this word and the buffer address, since the DMA may take the descriptor from that store
  // on.
  control = EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_CONTROL);
  *control = *control | (length & ETHCTL_LEN_MASK) | TXD_LAST | TXD_FIRST | TXD_IRQ;
  *EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_STATUS) = TXD_OWN;
  if ((R16_ETH_POLL_TIMER & RB_ETH_POLL_TX_COUNT) == 0) R32_ETH_TX_POLL = RB_ETH_TX_POLL_DEMAND;  // no automatic poll
  SuccessPackets = 1;
  return 1;
}

void ZM381MACTXDMARealloc(void)
{
  volatile UINT32 *macCtrl = EthctlWord(BA_ETH + ETH_MAC_CTRL);
  *macCtrl = *macCtrl & ~RB_ETH_TXDMA_EN;  // transmit DMA stopped while the ring is rebuilt
  alloc_txdes();
  *macCtrl = *macCtrl | RB_ETH_TXDMA_EN;
}

// Returns the MAC's base address from the control block and touches no register itself.
UINT32 ClearMacInterrupt(void)
{
  return ethctl_control->regs;
}

UINT32 ioread32(UINT32 address)
{
  return *EthctlWord(address);
}

// The value comes first and the address second; both are UINT32, so the compiler does not notice a
// swap.
void iowrite32(UINT32 value, UINT32 address)
{
  *EthctlWord(address) = value;
}
