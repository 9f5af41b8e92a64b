/* The board's own devices on the chip's external bus (BA_XBUS): nothing in
 * the chip itself, so a port to another board replaces this header with its
 * BoardSupport.cpp, BoardFlash.cpp and BoardReset.cpp. One 4 KiB page per
 * device, 32-bit registers, word accesses only. Names as in ZM740SFR.h: BA_ a
 * block, an offset per register, R32_ the register, RB_ a bit or field. Valid
 * as C and C++. */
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

/* NOR flash controller: the flash at BA_CODE, erased a 4 KiB sector at a
 * time, programmed from a buffer of up to FLASHCTL_BUFFER_WORDS words. Each
 * command (an erase, or one program of the buffer) is one operation; while it
 * runs the status reads busy, and a real NOR array cannot be read. */
#define BA_FLASHCTL           (BA_BOARD + 0x1000UL)
#define FLASHCTL_ADDRESS      0x00 /* byte address in flash: the sector to erase, or the first word to program */
#define FLASHCTL_COUNT        0x04 /* words to program from the buffer, 1 to FLASHCTL_BUFFER_WORDS */
#define FLASHCTL_COMMAND      0x08 /* written to start an operation */
#define FLASHCTL_STATUS       0x0C
#define FLASHCTL_BUFFER       0x400 /* the program buffer, word n at FLASHCTL_BUFFER + 4 n */
#define FLASHCTL_BUFFER_WORDS 256
#define FLASHCTL_SECTOR_BYTES 0x1000UL

#define R32_FLASHCTL_ADDRESS      ZM740_R32(BA_FLASHCTL + FLASHCTL_ADDRESS)
#define R32_FLASHCTL_COUNT        ZM740_R32(BA_FLASHCTL + FLASHCTL_COUNT)
#define R32_FLASHCTL_COMMAND      ZM740_R32(BA_FLASHCTL + FLASHCTL_COMMAND)
#define R32_FLASHCTL_STATUS       ZM740_R32(BA_FLASHCTL + FLASHCTL_STATUS)
#define R32_FLASHCTL_BUFFER(word) ZM740_R32(BA_FLASHCTL + FLASHCTL_BUFFER + 4UL * (word))

/* R32_FLASHCTL_COMMAND: exactly one of them */
#define RB_FLASHCTL_ERASE   0x00000001UL /* sets the sector holding ADDRESS to 0xFF */
#define RB_FLASHCTL_PROGRAM 0x00000002UL /* ANDs COUNT buffer words into flash from ADDRESS on */

/* R32_FLASHCTL_STATUS (read only). ERROR: the last command or write was
 * refused (outside flash, misaligned, a bad count or command, or while
 * busy); the next accepted command clears it. */
#define RB_FLASHCTL_BUSY  0x00000001UL /* an operation runs; commands and register writes are refused */
#define RB_FLASHCTL_ERROR 0x00000002UL

/* Reset control: a write with the request bit resets the chip as its reset
 * pin does (the flash keeps what it holds). */
#define BA_RESETCTL      (BA_BOARD + 0x2000UL)
#define RESETCTL_CONTROL 0x00

#define R32_RESETCTL_CONTROL ZM740_R32(BA_RESETCTL + RESETCTL_CONTROL)

/* R32_RESETCTL_CONTROL (write only) */
#define RB_RESETCTL_REQUEST 0x00000001UL

#endif
