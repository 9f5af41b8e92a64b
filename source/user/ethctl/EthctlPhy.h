/* The PHY behind the MAC's management register: the MAC mode its clause 22
 * control register (Mii.h) calls for. Reading that register (phyread16,
 * ethctl.h) waits for the PHY's answer without limit. */
#ifndef ETHCTLPHY_H
#define ETHCTLPHY_H

#include "Mii.h"
#include "ZM740SFR.h"

/* The MAC control word with duplex and speed following the PHY's MII_BMCR. */
static inline UINT32 EthctlMacModeFor(UINT32 mac, UINT16 phy_control)
{
  mac = (phy_control & MII_BMCR_FULL_DUPLEX) ? (mac | RB_ETH_FULL_DUPLEX) : (mac & ~RB_ETH_FULL_DUPLEX);
  return (phy_control & MII_BMCR_SPEED_100) ? (mac | RB_ETH_SPEED_100) : (mac & ~RB_ETH_SPEED_100);
}

#endif
