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

#ifdef __cplusplus
}
#endif

#endif
