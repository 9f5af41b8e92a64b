/* The PHY behind the MAC's management register: the clause 22 registers the
 * driver reads, and the MAC mode they call for. */
#ifndef ETHCTLPHY_H
#define ETHCTLPHY_H

#include "ZM740SFR.h"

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
