/* UART1 as the debug terminal: 8 data bits, no parity, 1 stop bit, output only. */
#include "Debug.h"

#include "SYSFREQ.h"
#include "ZM740SFR.h"

namespace {

constexpr UINT32 kBaud = 115200;
// The baud generator counts 16 system clocks a bit per unit of the divisor.
constexpr UINT32 kClocksPerBit = 16;
// Ten times the divisor, rounded to the nearest whole at run time.
constexpr UINT32 kDivisorTimesTen = 10 * FREQ_SYS / kClocksPerBit / kBaud;

}  // namespace

void Uart_Debug_Init(void)
{
  volatile UINT32 tenths = kDivisorTimesTen;  // the divisions stay run-time ones
  const UINT32 remainder = tenths % 10;
  UINT32 divisor = tenths / 10;
  if (remainder >= 5) ++divisor;
  R8_UART1_LCR = RB_LCR_DLAB;
  R8_UART1_DIV = 1;
  R8_UART1_DLM = (divisor >> 8) & 0xFF;
  R8_UART1_DLL = divisor & 0xFF;
  R8_UART1_LCR = RB_LCR_WORD_SZ;
  R8_UART1_FCR = RB_FCR_FIFO_TRIG | RB_FCR_TX_FIFO_CLR | RB_FCR_RX_FIFO_CLR | RB_FCR_FIFO_EN;
  R8_UART1_IER = RB_IER_TXD_EN;
  R32_PB_SMT = R32_PB_SMT | RXD1 | TXD1;
  R32_PB_PD = R32_PB_PD & ~RXD1;
  R32_PB_DIR = R32_PB_DIR | TXD1;
}

int fputc(int c, FILE *)
{
  R8_UART1_THR = (UINT8)c;
  while ((R8_UART1_LSR & RB_LSR_TX_FIFO_EMP) == 0) {}
  return c;
}
