#include "DebugLines.h"

#include "ZM740SFR.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

// Free-running counts of the bytes put in and taken out: their difference is
// what waits, their remainders the places in the ring (which stay in step
// across the counts' wrap for a power of two).
static_assert((DEBUG_LINES_RING_BYTES & (DEBUG_LINES_RING_BYTES - 1)) == 0, "the ring is a power of two");
UINT8 Ring[DEBUG_LINES_RING_BYTES];
UINT32 Put;
UINT32 Taken;
UINT32 Dropped;
UINT32 DroppedUnsaid;  // dropped since the last note said so

UINT32 Waiting()
{
  return Put - Taken;
}

bool Fits(UINT32 length)
{
  return length <= DEBUG_LINES_RING_BYTES - Waiting();
}

void Queue(const char *text, UINT32 length)
{
  for (UINT32 i = 0; i < length; ++i) Ring[Put++ % DEBUG_LINES_RING_BYTES] = static_cast<UINT8>(text[i]);
}

UINT8 Drop()
{
  ++Dropped;
  ++DroppedUnsaid;
  return 0;
}

}  // namespace

extern "C" UINT8 DebugLinesPrintf(const char *format, ...)
{
  char text[DEBUG_LINE_MAX + 1];
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0 || length > DEBUG_LINE_MAX) return Drop();
  // After a gap, the note saying so goes first, and only with a text that fits too.
  char note[40];
  const int noteLength = DroppedUnsaid == 0 ? 0
                                            : snprintf(note, sizeof note, "debug: lines dropped: %lu\n",
                                                       static_cast<unsigned long>(DroppedUnsaid));
  if (!Fits(static_cast<UINT32>(noteLength + length))) return Drop();
  Queue(note, static_cast<UINT32>(noteLength));
  DroppedUnsaid = 0;
  Queue(text, static_cast<UINT32>(length));
  return 1;
}

extern "C" UINT8 DebugLinesSend(void)
{
  if (Waiting() == 0) return 0;
  if ((R8_UART1_LSR & RB_LSR_TX_FIFO_EMP) == 0) return 1;
  R8_UART1_THR = Ring[Taken++ % DEBUG_LINES_RING_BYTES];
  return Waiting() != 0 ? 1 : 0;
}

extern "C" void DebugLinesFlush(void)
{
  while (DebugLinesSend() != 0) {}
}

extern "C" UINT32 DebugLinesDropped(void)
{
  return Dropped;
}
