/* The board's own devices on the chip's external bus (BA_XBUS): nothing in
 * the chip itself, so a port to another board replaces this header with its
 * BoardSupport.cpp. One 4 KiB page per device, named as ZM740SFR.h names the
 * chip's registers. Valid as C and C++. */
#ifndef BOARDREGISTERS_H
#define BOARDREGISTERS_H

#include "ZM740SFR.h"

/* The window the board decodes: sixteen pages, one device each. */
#define BA_BOARD BA_XBUS
#define SZ_BOARD 0x00010000UL

/* The tick: a free-running 1 ms timer wired to FIQ. At the end of each
 * period it sets TICK_PENDING and holds FIQ until the firmware clears it;
 * periods that end while it is still set are lost. */
#define BA_TICK     (BA_BOARD + 0x0000UL)
#define TICK_STATUS 0x00

#define R32_TICK_STATUS ZM740_R32(BA_TICK + TICK_STATUS)

/* R32_TICK_STATUS: write 1 to clear; writing 0 leaves a bit as it is */
#define RB_TICK_PENDING 0x00000001UL /* a period ended: FIQ is held */

#endif
