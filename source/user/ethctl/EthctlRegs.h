/* The MAC's registers: 32-bit words at BA_ETH, defined by offset. */
#ifndef ETHCTLREGS_H
#define ETHCTLREGS_H

#include "ZM740SFR.h"

#define ETH_INT_STATUS  0x00
#define ETH_INT_ENABLE  0x04
#define ETH_MAC_HIGH    0x08
#define ETH_MAC_LOW     0x0C
#define ETH_TX_POLL     0x18
#define ETH_TX_RING     0x20
#define ETH_RX_RING     0x24
#define ETH_INT_TIMER   0x28
#define ETH_POLL_TIMER  0x2C
#define ETH_DMA_CFG     0x30
#define ETH_MAC_CTRL    0x88
#define ETH_PHY_CTRL    0x90

#define R32_ETH_INT_STATUS ZM740_R32(BA_ETH + ETH_INT_STATUS)
#define R32_ETH_INT_ENABLE ZM740_R32(BA_ETH + ETH_INT_ENABLE)
#define R32_ETH_MAC_HIGH   ZM740_R32(BA_ETH + ETH_MAC_HIGH)
#define R32_ETH_MAC_LOW    ZM740_R32(BA_ETH + ETH_MAC_LOW)
#define R32_ETH_TX_POLL    ZM740_R32(BA_ETH + ETH_TX_POLL)
#define R32_ETH_TX_RING    ZM740_R32(BA_ETH + ETH_TX_RING)
#define R32_ETH_RX_RING    ZM740_R32(BA_ETH + ETH_RX_RING)
#define R32_ETH_INT_TIMER  ZM740_R32(BA_ETH + ETH_INT_TIMER)
#define R32_ETH_POLL_TIMER ZM740_R32(BA_ETH + ETH_POLL_TIMER)
#define R16_ETH_POLL_TIMER ZM740_R16(BA_ETH + ETH_POLL_TIMER)
#define R32_ETH_DMA_CFG    ZM740_R32(BA_ETH + ETH_DMA_CFG)
#define R32_ETH_MAC_CTRL   ZM740_R32(BA_ETH + ETH_MAC_CTRL)
#define R32_ETH_PHY_CTRL   ZM740_R32(BA_ETH + ETH_PHY_CTRL)
#define R16_ETH_PHY_CTRL   ZM740_R16(BA_ETH + ETH_PHY_CTRL)

#define RB_ETH_INT_RX_DONE  0x00000001UL
#define RB_ETH_INT_TX_DONE  0x00000010UL
#define RB_ETH_INT_PHY_CHG  0x00000200UL
/* Rx done, tx done, PHY change and four further MAC events left unhandled */
#define ETH_INT_ENABLE_OPEN 0x000003B3UL

#define RB_ETH_TXDMA_EN     0x00000001UL
#define RB_ETH_RESET        0x00000004UL
#define RB_ETH_FULL_DUPLEX  0x00008000UL
#define RB_ETH_SPEED_100    0x00040000UL
#define ETH_MAC_CTRL_RUN    0x00020000UL

#define RB_ETH_PHY_READ     0x04000000UL
#define ETH_PHY_REG_SHIFT   21
#define ETH_PHY_ADDR_SHIFT  16
#define ETH_POLL_TX_COUNT   0x0F00U

/* Clause 22 PHY registers */
#define PHY_REG_CONTROL     0
#define PHY_REG_STATUS      1
#define PHY_CONTROL_DUPLEX  0x0100U
#define PHY_CONTROL_SPEED   0x2000U
#define PHY_STATUS_LINK     0x0004U

/* The MAC control word with duplex and speed following PHY register 0. */
static inline UINT32 EthctlMacModeFor(UINT32 mac, UINT16 phy_control)
{
  mac = (phy_control & PHY_CONTROL_DUPLEX) ? (mac | RB_ETH_FULL_DUPLEX) : (mac & ~RB_ETH_FULL_DUPLEX);
  return (phy_control & PHY_CONTROL_SPEED) ? (mac | RB_ETH_SPEED_100) : (mac & ~RB_ETH_SPEED_100);
}

#endif
