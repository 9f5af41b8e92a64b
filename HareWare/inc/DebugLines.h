/* Debug lines that never hold up the main loop: each call's text is queued
 * whole in a ring and leaves UART1 a character per DebugLinesSend call, only
 * while the transmitter is free. Text that does not fit in what the ring has
 * left is dropped whole and counted; the next text that fits is preceded by
 * the line "debug: lines dropped: N". Plain printf (Debug.h) still blocks as
 * before; while lines wait, its characters would land among theirs. Valid as
 * C and C++. */
#ifndef DEBUGLINES_H
#define DEBUGLINES_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The ring's bytes. */
#define DEBUG_LINES_RING_BYTES 1024
/* Longest text a call may queue; a longer one is dropped and counted. */
#define DEBUG_LINE_MAX 128

/* Formats as printf does and queues the text, or drops it when it does not
 * fit whole: 1 queued, 0 dropped. Never waits. Main loop. */
UINT8 DebugLinesPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Writes the next queued character to UART1 when its line status shows the
 * transmitter empty. Nonzero while characters wait. Never waits. Main loop,
 * once a pass; Uart_Debug_Init first. */
UINT8 DebugLinesSend(void);

/* Waits until every queued character has gone to UART1: as long as the UART
 * stays busy, for ever if it never frees. Main loop. */
void DebugLinesFlush(void);

/* Texts dropped since start. Anywhere. */
UINT32 DebugLinesDropped(void);

#ifdef __cplusplus
}
#endif

#endif
