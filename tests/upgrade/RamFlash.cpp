#include "RamFlash.h"

#include "BoardSupport.h"

#include <cstring>

namespace sim {

namespace {

RamFlashCounts Calls;
RamFlashFault Fault;
void (*ResetHandler)();

bool Inside(UINT32 address, UINT32 length)
{
  return address <= kRamFlashBytes && length <= kRamFlashBytes - address;
}

}  // namespace

std::uint8_t *RamFlash()
{
  static std::uint8_t flash[kRamFlashBytes];
  return flash;
}

RamFlashCounts &RamFlashCalls()
{
  return Calls;
}

RamFlashFault &RamFlashFaulty()
{
  return Fault;
}

void RamFlashOnReset(void (*handler)())
{
  ResetHandler = handler;
}

}  // namespace sim

extern "C" int BoardFlashErase(UINT32 address)
{
  ++sim::Calls.erases;
  if (!sim::Inside(address, 1)) return -1;
  const UINT32 sector = address & ~(BOARD_FLASH_SECTOR_BYTES - 1);
  if (sim::Fault.call == sim::RamFlashFault::kErase && sim::Fault.address - sector < BOARD_FLASH_SECTOR_BYTES) {
    return -1;
  }
  std::memset(sim::RamFlash() + sector, 0xFF, BOARD_FLASH_SECTOR_BYTES);
  return 0;
}

extern "C" int BoardFlashProgram(UINT32 address, const void *data, UINT32 length)
{
  ++sim::Calls.programs;
  if ((address & 3u) != 0 || (reinterpret_cast<std::uintptr_t>(data) & 3u) != 0 || (length & 3u) != 0) return -1;
  if (!sim::Inside(address, length)) return -1;
  if (sim::Fault.call == sim::RamFlashFault::kProgram && sim::Fault.address - address < length) return -1;
  const std::uint8_t *bytes = static_cast<const std::uint8_t *>(data);
  std::uint8_t *flash = sim::RamFlash() + address;
  bool readsBack = true;
  for (UINT32 i = 0; i < length; ++i) {
    flash[i] &= bytes[i];
    readsBack = readsBack && flash[i] == bytes[i];
  }
  return readsBack ? 0 : -1;
}

extern "C" const void *BoardFlashAt(UINT32 address)
{
  return sim::RamFlash() + address;
}

extern "C" void BoardReset(void)
{
  ++sim::Calls.resets;
  if (sim::ResetHandler != nullptr) sim::ResetHandler();
}
