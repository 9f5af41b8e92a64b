/* Debug output: the C library's formatted output leaves the chip on UART1. */
#ifndef DEBUG_H
#define DEBUG_H

#include <stdio.h>

/* Trace switch of the debug module: off in every build. */
#define Print_Debug 0

#ifdef __cplusplus
extern "C" {
#endif

void Uart_Debug_Init(void);
int fputc(int c, FILE *f);

#ifdef __cplusplus
}
#endif

#endif
