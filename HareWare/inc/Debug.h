/* Debug output: the C library's formatted output leaves the chip on UART1. */
#ifndef DEBUG_H
#define DEBUG_H

#include <stdio.h>

/* Trace switch of the debug module: off in every build. */
#define Print_Debug 0

#ifdef __cplusplus
extern "C" {
#endif

/* UART1 at 115,200 baud, 8 data bits, no parity, 1 stop bit: a character
 * takes about 87 us on the line. Main loop, before any output. */
void Uart_Debug_Init(void);

/* Sends the low byte of `c` on UART1 and returns `c` once the line status
 * shows the transmitter empty again: printf blocks for a character time per
 * character (a 40-character line costs 3.5 ms, during which the main loop
 * serves nothing), and for ever if the UART never reports its transmitter
 * empty. `f` is not looked at. Main loop. Output that must not hold up the
 * main loop goes through DebugLines.h instead. */
int fputc(int c, FILE *f);

#ifdef __cplusplus
}
#endif

#endif
