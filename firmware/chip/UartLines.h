/* Lines typed at UART1's terminal, gathered without waiting: the board's
 * commands reach the chip this way. Valid as C and C++. */
#ifndef UARTLINES_H
#define UARTLINES_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Longest line kept; the rest of a longer line is dropped. */
#define UART_LINE_MAX 64

/* Takes the bytes UART1 has received so far into `line`, which holds
 * UART_LINE_MAX + 1 bytes and is the same buffer on every call (a line may
 * arrive over several). Once a newline completes the line, it stands there
 * without the newline, NUL-terminated, carriage returns dropped, and the
 * call returns 1; else 0. Main loop. */
UINT8 UartTakeLine(char *line);

#ifdef __cplusplus
}
#endif

#endif
