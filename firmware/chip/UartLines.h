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

/* Takes the bytes UART1 has received so far. Once a newline completes a
 * line, copies it (without the newline, NUL-terminated, carriage returns
 * dropped) to `line`, which holds UART_LINE_MAX + 1 bytes, and returns 1;
 * else returns 0. Main loop. */
UINT8 UartTakeLine(char *line);

#ifdef __cplusplus
}
#endif

#endif
