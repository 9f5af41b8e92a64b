/* Options of the interface layer with their defaults: a value set in
 * lwipopts.h (where the lwIP pools are sized with it) or on the compiler's
 * command line wins. */
#ifndef ZM740NETIFOPTS_H
#define ZM740NETIFOPTS_H

#include "lwipopts.h"

/* Received frames the Ethernet interrupt can hold for the main loop, each
 * slot the size of the longest frame; a frame finding every slot taken is
 * dropped and counted. */
#ifndef ZM740_RX_FRAME_SLOTS
#define ZM740_RX_FRAME_SLOTS 4
#endif

#endif
