/* Register values of the driver, built from the chip's names (ZM740SFR.h). */
#ifndef ETHCTLREGS_H
#define ETHCTLREGS_H

#include "ZM740SFR.h"

/* `value` placed in `field`, a mask of adjacent bits. */
#define ETH_FIELD(field, value) (((UINT32)(value) * ((field) & ~((field)-1))) & (field))

/* Events enabled while the MAC runs: rx, tx and PHY change, and four that the
 * interrupt routine reads and leaves alone. */
#define ETH_INT_ENABLE_OPEN                                                                                   \
  (RB_ETH_INT_RX_DONE | RB_ETH_INT_TX_DONE | RB_ETH_INT_PHY_CHG | RB_ETH_INT_RX_NO_BUF | RB_ETH_INT_TX_LOST | \
   RB_ETH_INT_RX_LOST | RB_ETH_INT_BUS_ERR)

#endif
