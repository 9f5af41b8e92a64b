#include "SlotWriter.h"

#include "StagingSlot.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr UINT32 kSlotEnd = STAGE_SLOT + STAGE_SLOT_BYTES;

struct Writer {
  UINT32 next; /* flash address of the next image word */
  UINT32 erasedEnd; /* the image sectors below it are erased */
  UINT32 carry; /* the next word's first bytes, in memory order */
  UINT32 carried; /* bytes in `carry` */
  SlotFailed failed;
};

Writer State;

bool FailErase(UINT32 address)
{
  State.failed = SlotFailed{true, address};
  return false;
}

bool FailProgram(UINT32 address)
{
  State.failed = SlotFailed{false, address};
  return false;
}

/* `bytes` (a multiple of 4) from word-aligned `data` at State.next, the
 * sectors they reach erased first. */
bool Program(const void *data, UINT32 bytes)
{
  if (bytes > kSlotEnd - State.next) return FailProgram(State.next);
  for (; State.erasedEnd < State.next + bytes; State.erasedEnd += BOARD_FLASH_SECTOR_BYTES) {
    if (BoardFlashErase(State.erasedEnd) != 0) return FailErase(State.erasedEnd);
  }
  if (BoardFlashProgram(State.next, data, bytes) != 0) return FailProgram(State.next);
  State.next += bytes;
  return true;
}

bool Carry(UINT8 byte)
{
  memcpy(reinterpret_cast<UINT8 *>(&State.carry) + State.carried, &byte, 1);
  if (++State.carried < sizeof State.carry) return true;
  State.carried = 0;
  return Program(&State.carry, sizeof State.carry);
}

}  // namespace

bool SlotBegin(const UINT8 header[UPGRADE_HEADER_BYTES])
{
  State = Writer{STAGE_IMAGE, STAGE_IMAGE, 0, 0, {}};
  if (BoardFlashErase(STAGE_STATE) != 0) return FailErase(STAGE_STATE);
  UINT32 words[UPGRADE_HEADER_BYTES / 4];
  memcpy(words, header, sizeof words);
  if (BoardFlashProgram(STAGE_STATE + STAGE_HEADER_OFFSET, words, sizeof words) != 0) return FailProgram(STAGE_STATE);
  return true;
}

bool SlotWrite(const UINT8 *data, UINT32 length)
{
  while (length != 0) {
    // Straight from the datagram when it lines up with the words; else
    // through the carry, byte by byte (a block size that is no multiple of 4).
    const bool aligned = State.carried == 0 && (reinterpret_cast<uintptr_t>(data) & 3u) == 0;
    if (aligned && length >= 4) {
      const UINT32 span = length & ~3u;
      if (!Program(data, span)) return false;
      data += span;
      length -= span;
    } else {
      if (!Carry(*data)) return false;
      ++data;
      --length;
    }
  }
  return true;
}

bool SlotMarkPending()
{
  const UINT32 mark = STAGE_PENDING;
  if (BoardFlashProgram(STAGE_STATE + STAGE_PENDING_OFFSET, &mark, sizeof mark) != 0) {
    return FailProgram(STAGE_STATE + STAGE_PENDING_OFFSET);
  }
  return true;
}

SlotFailed SlotFailure()
{
  return State.failed;
}
