#include "UartLines.h"

#include "ZM740SFR.h"

namespace {

char Gathered[UART_LINE_MAX + 1];
UINT32 GatheredLength;

}  // namespace

extern "C" UINT8 UartTakeLine(char *line)
{
  while ((R8_UART1_LSR & RB_LSR_DATA_RDY) != 0) {
    const char c = static_cast<char>(R8_UART1_RBR);
    if (c == '\r') continue;
    if (c != '\n') {
      if (GatheredLength < UART_LINE_MAX) Gathered[GatheredLength++] = c;
      continue;
    }
    for (UINT32 i = 0; i < GatheredLength; ++i) line[i] = Gathered[i];
    line[GatheredLength] = '\0';
    GatheredLength = 0;
    return 1;
  }
  return 0;
}
