// The board's flash and reset calls (BoardSupport.h) on a RAM array with NOR
// semantics, for the upgrade tests. Erase sets a sector to 0xFF, program only
// clears bits and fails on a word that does not read back as written; each
// call is counted, and one kind can be made to fail at an address.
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

// A flash that refuses: every erase of the sector holding `address`, or
// every program whose bytes reach it, fails without a change.
struct RamFlashFault {
  enum Call : std::uint8_t { kNone, kErase, kProgram } call;
  std::uint32_t address;
};

// The flash's bytes, from address 0.
std::uint8_t *RamFlash();
RamFlashCounts &RamFlashCalls();
RamFlashFault &RamFlashFaulty();
// Runs at each BoardReset, which then returns: a host program has no reset
// vector to go to. Null: nothing but the count.
void RamFlashOnReset(void (*handler)());

}  // namespace sim
