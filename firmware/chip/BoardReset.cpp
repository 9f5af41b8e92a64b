/* The chip's reset through the board's reset control (BoardRegisters.h). */
#include "BoardRegisters.h"
#include "BoardSupport.h"

extern "C" void BoardReset(void)
{
  R32_RESETCTL_CONTROL = RB_RESETCTL_REQUEST;
  for (;;) {}  // the reset takes the core within a few cycles
}
