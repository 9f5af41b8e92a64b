// The board's flash and reset calls (BoardSupport.h) on a RAM array with NOR
// semantics, for firmware compiled into a host program: the native board
// until a flash model stands behind its register trap, and the upgrade
// tests. Erase sets a sector to 0xFF, program only clears bits and fails on
// a word that does not read back as written; each call is counted.
#pragma once

#include "ZM740SFR.h"

#include <cstdint>

namespace sim {

constexpr std::uint32_t kRamFlashBytes = SZ_CODE;

struct RamFlashCounts {
  std::uint32_t erases;
  std::uint32_t programs;
  std::uint32_t resets;
};

// The flash's bytes, from address 0.
std::uint8_t *RamFlash();
RamFlashCounts &RamFlashCalls();
// Runs at each BoardReset, which then returns: a host program has no reset
// vector to go to. Null: nothing but the count.
void RamFlashOnReset(void (*handler)());

}  // namespace sim
