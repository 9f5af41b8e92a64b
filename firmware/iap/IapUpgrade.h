/* The IAP boot loader's upgrade: a sound pending image in the staging slot
 * copied into the application slot, then marked done. */
#ifndef IAPUPGRADE_H
#define IAPUPGRADE_H

#include "ZM740BAS.h"

/* Says on UART1 what it finds and does. Each step leaves the staged image
 * pending until the copy is whole and sealed, so a power cut anywhere means
 * copying again at the next reset. */
void IapUpgradeIfPending(UINT32 appSlot, UINT32 appSlotBytes);

#endif
