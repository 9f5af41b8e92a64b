/* Board support: the one place that knows how the board's interrupts are
 * wired and how the core waits. This board: IRQ is the MAC's Ethernet line
 * (level, held while the MAC has an enabled event pending), FIQ the board's
 * tick (BoardRegisters.h); no interrupt controller sits between them and the
 * core. A board wired otherwise (a timer to program, a controller to
 * acknowledge) replaces BoardSupport.cpp and keeps these calls. Valid as C
 * and C++.
 *
  * The chip has no timer of its own: the tick is the board's. A port must
 * supply a periodic 1 ms interrupt on FIQ, a level its handler acknowledges
 * at the source (here: RB_TICK_PENDING written to R32_TICK_STATUS). A handler
 * that does not acknowledge returns into FIQ at once, for ever: the main
 * loop never runs again. lwIP's timers and the MAC driver's transmit waits
 * count on the 1 ms; a slower tick stretches every timeout alike. */
#ifndef BOARDSUPPORT_H
#define BOARDSUPPORT_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Unmasks IRQ and FIQ in CPSR (clears its I and F bits); before it both
 * stay masked as reset left them. Call before the network starts: the MAC
 * driver's sends wait for its transmit interrupt or the tick, and the MAC
 * raises nothing until its driver enables its events. Main loop, once. */
void BoardEnableInterrupts(void);

/* Sleeps the core until an interrupt is pending (CP15 wait for interrupt),
 * then returns after the interrupt has been served. An interrupt served just
 * before the call does not end the wait: the next tick does, within 1 ms.
 * Main loop. */
void BoardIdle(void);

/* Stops the core for good: masks IRQ and FIQ, then waits for an interrupt
 * that can no longer be taken. The emulated board ends its run there. Main
 * loop; does not return. */
void BoardHalt(void);

/* Called by the start-up code's IRQ entry in IRQ mode, IRQ masked (the
 * tick's FIQ may still come in): serves the Ethernet interrupt. Interrupt
 * only. */
void BoardIrqHandler(void);

/* Called by the start-up code's FIQ entry in FIQ mode, IRQ and FIQ masked:
 * acknowledges the tick and counts one millisecond, whatever number of
 * periods ended since the last. Interrupt only. */
void BoardFiqHandler(void);

/* Flash programming. The chip has no flash controller of its own: this
 * board has a NOR flash behind a controller of its own on the external bus
 * (BoardRegisters.h; BoardFlash.cpp drives it). Erase sets a whole sector to
 * 0xFF; program only clears bits (a bit programmed to 0 needs an erase to
 * become 1 again); both wait until the controller is no longer busy. While it
 * is, a real NOR array cannot be read, not even for an instruction fetch or
 * a vector: the wait runs from RAM (the .ramfunc section, which start-up
 * copies) with IRQ and FIQ masked, so an erase holds interrupts off for a few
 * milliseconds and the tick's missed milliseconds count as one. The emulated
 * board goes on reading the array meanwhile: firmware must not rely on it. A
 * board with another flash replaces BoardFlash.cpp and keeps these calls. */
#define BOARD_FLASH_SECTOR_BYTES 0x1000u

/* Erases the sector holding `address` to 0xFF. Returns 0, or -1 when the
 * address is outside flash or the sector does not read erased afterwards.
 * Main loop, interrupts may stay enabled. */
int BoardFlashErase(UINT32 address);

/* Programs `length` bytes from `data` at `address` (both word aligned,
 * `length` a multiple of 4; `data` may lie in flash), then reads them back.
 * Returns 0, or -1 when the range is outside flash or a word does not read
 * back as written (it was not erased). Main loop, interrupts may stay
 * enabled. */
int BoardFlashProgram(UINT32 address, const void *data, UINT32 length);

/* Where the core reads flash `address`: the address itself on the chip,
 * whose flash is mapped from 0; a host program's stand-in elsewhere. For a
 * check over bytes just programmed. Anywhere. */
const void *BoardFlashAt(UINT32 address);

/* Resets the chip as its reset pin would, through the board's reset control
 * (BoardReset.cpp): the core starts again at the reset vector with RAM and
 * registers as reset leaves them, flash as it stands. Does not return. */
void BoardReset(void);

#ifdef __cplusplus
}
#endif

#endif
