// The chip's register block and RAM at their real addresses in this process,
// so 32-bit address words in descriptors and registers work as on the chip.
#pragma once

#include <cstdint>

namespace sim {

// Maps both areas once per process; false when an address is taken (a
// non-PIE executable, or a tool that loads the program low).
bool MapChipMemory();

inline volatile std::uint8_t *ChipBytes(std::uint32_t address)
{
  return reinterpret_cast<volatile std::uint8_t *>(static_cast<std::uintptr_t>(address));
}

inline volatile std::uint32_t *ChipWord(std::uint32_t address)
{
  return reinterpret_cast<volatile std::uint32_t *>(static_cast<std::uintptr_t>(address));
}

}  // namespace sim
