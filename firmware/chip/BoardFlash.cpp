/* The board's NOR flash through its controller on the external bus
 * (BoardRegisters.h): what BoardFlashErase, BoardFlashProgram and BoardFlashAt do. No C
 * library: the IAP boot loader links this too. */
#include "BoardRegisters.h"
#include "BoardSupport.h"

static_assert(BOARD_FLASH_SECTOR_BYTES == FLASHCTL_SECTOR_BYTES, "the calls' sector is the controller's");

namespace {

constexpr UINT32 kFlashEnd = BA_CODE + SZ_CODE;
constexpr UINT32 kErasedWord = 0xFFFFFFFFu;
constexpr UINT32 kWordBytes = 4;
// CPSR's interrupt masks.
constexpr UINT32 kCpsrInterrupts = (1u << 7) | (1u << 6);  // I and F

const UINT32V *FlashWord(UINT32 address)
{
  return reinterpret_cast<const UINT32V *>(address);
}

}  // namespace

// Starts the controller's command and waits until it is no longer busy;
// returns the status then. A NOR array cannot be read while it erases or
// programs, and the vectors lie in it: so this runs from RAM (start-up copies
// .ramfunc there) with both interrupts masked, and touches nothing in flash.
// ARM code, for CPSR; a long call, RAM being beyond a branch's reach.
extern "C" __attribute__((long_call)) UINT32 BoardFlashRun(UINT32 command);

extern "C" __attribute__((target("arm"), section(".ramfunc"), noinline)) UINT32 BoardFlashRun(UINT32 command)
{
  UINT32 cpsr;
  __asm__ volatile("mrs %0, cpsr" : "=r"(cpsr));
  __asm__ volatile("msr cpsr_c, %0" : : "r"(cpsr | kCpsrInterrupts) : "memory");
  R32_FLASHCTL_COMMAND = command;
  UINT32 status;
  do {
    status = R32_FLASHCTL_STATUS;
  } while ((status & RB_FLASHCTL_BUSY) != 0);
  __asm__ volatile("msr cpsr_c, %0" : : "r"(cpsr) : "memory");
  return status;
}

extern "C" int BoardFlashErase(UINT32 address)
{
  if (address >= kFlashEnd) return -1;
  const UINT32 sector = address & ~(BOARD_FLASH_SECTOR_BYTES - 1);
  R32_FLASHCTL_ADDRESS = sector;
  if ((BoardFlashRun(RB_FLASHCTL_ERASE) & RB_FLASHCTL_ERROR) != 0) return -1;
  for (UINT32 at = sector; at < sector + BOARD_FLASH_SECTOR_BYTES; at += kWordBytes)
    if (*FlashWord(at) != kErasedWord) return -1;
  return 0;
}

// A buffer load at a time; the buffer is filled while the array is idle, so
// `data` may lie in flash (a staged image being copied).
extern "C" int BoardFlashProgram(UINT32 address, const void *data, UINT32 length)
{
  const UINT32 words = length / kWordBytes;
  if (address % kWordBytes != 0 || length % kWordBytes != 0 || reinterpret_cast<UINT32>(data) % kWordBytes != 0 ||
      address >= kFlashEnd || length > kFlashEnd - address)
    return -1;
  const UINT32 *from = static_cast<const UINT32 *>(data);
  for (UINT32 done = 0; done < words;) {
    const UINT32 count = words - done < FLASHCTL_BUFFER_WORDS ? words - done : FLASHCTL_BUFFER_WORDS;
    for (UINT32 i = 0; i < count; ++i) R32_FLASHCTL_BUFFER(i) = from[done + i];
    R32_FLASHCTL_ADDRESS = address + done * kWordBytes;
    R32_FLASHCTL_COUNT = count;
    if ((BoardFlashRun(RB_FLASHCTL_PROGRAM) & RB_FLASHCTL_ERROR) != 0) return -1;
    for (UINT32 i = 0; i < count; ++i)
      if (*FlashWord(address + (done + i) * kWordBytes) != from[done + i]) return -1;
    done += count;
  }
  return 0;
}

extern "C" const void *BoardFlashAt(UINT32 address)
{
  return reinterpret_cast<const void *>(address);
}
