/*
 * Drains received bytes into the caller's line, with the count kept between calls.
 */
#include "UartLines.h"

#include "ZM740SFR.h"

namespace {

UINT32 Gathered;  // bytes of the line so far

}  // namespace

extern "C" UINT8 UartTakeLine(char *line)
{
  while ((R8_UART1_LSR & RB_LSR_DATA_RDY) != 0) {
    const char c = static_cast<char>(R8_UART1_RBR);
    if (c == '\r') continue;
    if (c != '\n') {
      if (Gathered < UART_LINE_MAX) line[Gathered++] = c;
      continue;
    }
    line[Gathered] = '\0';
    Gathered = 0;
    // Bytes after the newline stay unread for the next call.
    return 1;
  }
  return 0;
}
