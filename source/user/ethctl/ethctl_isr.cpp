/* The MAC interrupt: received frames, transmit completion, PHY status; the
 * receive descriptors' hand-back and refusal. */
#include "ethctl.h"

#include "EthctlDescriptor.h"
#include "EthctlPhy.h"
#include "EthctlRegs.h"
#include "zm740sock/zm740sock.h"

namespace {

// The start of a frame the driver delivers: its first segment, no error bit.
bool FrameStarts(UINT32 status)
{
  return (status & RXD_FIRST) != 0 && (status & RXD_ERRORS) == 0;
}

// A length the receive handler takes.
bool FrameFits(UINT32 length)
{
  return length <= ETHCTL_MAX_RX_FRAME;
}

UINT32 PhyCode(UINT16 control)
{
  const bool full = (control & MII_BMCR_FULL_DUPLEX) != 0;
  const bool fast = (control & MII_BMCR_SPEED_100) != 0;
  if (fast) return full ? PHY_STAT_100_FULL : PHY_STAT_100_HALF;
  return full ? PHY_STAT_10_FULL : PHY_STAT_10_HALF;
}

}  // namespace

void ethctl_isr(UINT32)
{
  // Read once, so that all three tests below work on the same snapshot of events.
  const UINT32 status = R32_ETH_INT_STATUS;
  if (status & RB_ETH_INT_RX_DONE) rpkt_finish_handler();
  if (status & RB_ETH_INT_TX_DONE) {
    // Moves on to the descriptor the next ethctl_xmit will fill; ethctl_xmit itself does not
    // advance.
    ethctl_control->tx_cur = *EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_NEXT);
    SuccessPackets = 0;
  }
  if (status & RB_ETH_INT_PHY_CHG) ZM740EtherNetIsr(GetPHYStatus());
}

void rpkt_finish_handler(void)
{
  const UINT32 first = *EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_STATUS);
  if (!FrameStarts(first)) return;
  // The length sits in the low half of the status word (little-endian).
  ethctl_device->rx_len = *(volatile UINT16 *)EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_STATUS) & ETHCTL_LEN_MASK;
  if (!FrameFits(ethctl_device->rx_len)) return;
  for (;;) {
    const UINT32 segment = ethctl_control->rx_cur;
    while (*EthctlDes(segment, ETHCTL_DES_STATUS) & RXD_OWN) {}
    if (*EthctlDes(segment, ETHCTL_DES_STATUS) & RXD_LAST) {
      ethctl_control->rx_handler(ethctl_device);
      return;
    }
    ethctl_rx_give_back();
  }
}

void ethctl_rx_give_back(void)
{
  const UINT32 descriptor = ethctl_control->rx_cur;
  *EthctlDes(descriptor, ETHCTL_DES_STATUS) = RXD_OWN;
  ethctl_control->rx_cur = *EthctlDes(descriptor, ETHCTL_DES_NEXT);
}

UINT8 ethctl_rx_refused(UINT32 status)
{
  if (status & RXD_OWN) return 0;  // the MAC's still
  return !FrameStarts(status) || !FrameFits(status & ETHCTL_LEN_MASK) ? 1 : 0;
}

UINT16 phyread16(UINT32 reg)
{
  // RB_ETH_PHY_REG, RB_ETH_PHY_ADDR and RB_ETH_PHY_READ: the read starts
  R32_ETH_PHY_CTRL =
      ETH_FIELD(RB_ETH_PHY_REG, reg) | ETH_FIELD(RB_ETH_PHY_ADDR, ethctl_control->phy_addr) | RB_ETH_PHY_READ;
  while (R32_ETH_PHY_CTRL & RB_ETH_PHY_READ) {}
  return R16_ETH_PHY_CTRL;
}

UINT32 GetPHYStatus(void)
{
  if ((phyread16(MII_BMSR) & MII_BMSR_LINK) == 0) return PHY_STAT_LINK_DOWN;
  const UINT32 mac = R32_ETH_MAC_CTRL;
  const UINT16 control = phyread16(MII_BMCR);
  R32_ETH_MAC_CTRL = EthctlMacModeFor(mac, control);  // RB_ETH_FULL_DUPLEX, RB_ETH_SPEED_100
  return PhyCode(control);
}
