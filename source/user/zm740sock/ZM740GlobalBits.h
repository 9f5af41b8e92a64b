/* Changes of ZM740Inf.GlobalInt from the main loop. The Ethernet interrupt
 * ORs GINT_PHY_CHANGE into the same word at any moment, so a main-loop change
 * must never store back a value read before that interrupt. */
#ifndef ZM740GLOBALBITS_H
#define ZM740GLOBALBITS_H

#include "ZM740BAS.h"

void ZM740GlobalIntRaise(UINT32 bits);
void ZM740GlobalIntClear(UINT32 bits);

/* Stores `value` and returns what the word held, as one bus operation. */
UINT32 ZM740SwapWord(volatile UINT32 *word, UINT32 value);

#endif
