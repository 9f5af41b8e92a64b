// The board's flash and reset calls (BoardSupport.h) for the native board,
// which has neither: its firmware runs inside the host program, not from a
// flash. Every erase and program fails, so the upgrade service refuses an
// upload with its flash error and never stages one; nothing then resets.
#include "BoardSupport.h"

#include <cstdio>
#include <cstdlib>

extern "C" int BoardFlashErase(UINT32)
{
  return -1;
}

extern "C" int BoardFlashProgram(UINT32, const void *, UINT32)
{
  return -1;
}

// No flash to read: nothing is ever programmed to be read back.
extern "C" const void *BoardFlashAt(UINT32)
{
  return nullptr;
}

extern "C" void BoardReset(void)
{
  std::fprintf(stderr, "zm740-board: BoardReset on the native board, which has no flash to start from\n");
  std::abort();
}
