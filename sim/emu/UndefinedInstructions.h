// The chip's undefined-instruction exception for every encoding its ARMv5TE
// core lacks: those Unicorn traps itself, and those it would run (Thumb CBZ,
// IT, the hints), found by decoding each block before it runs. A bad
// instruction after good ones in a block gets a code hook of its own, so the
// good ones run first and the exception is taken exactly at it.
#pragma once

#include <cstdint>
#include <string>
#include <unicorn/unicorn.h>
#include <vector>

namespace emu {

class UndefinedInstructions {
 public:
  // `flash` and `ram` hold the code the core runs from.
  uc_err Install(uc_engine *uc, const std::uint8_t *flash, const std::uint8_t *ram);
  // From the block hook, before the block runs: the bytes of it that will
  // run. `size` when the core has every instruction in it; 0 when the block
  // does not run now (the exception was entered at its first instruction, or
  // it is translated again to stop at a later one).
  std::uint32_t BytesToRun(uc_engine *uc, std::uint32_t address, std::uint32_t size, bool thumb);
  // After a run that Unicorn ended on an instruction it traps: true once,
  // with the exception entered, when the run goes on from the PC.
  bool TakeResume();
  // How many the core took, and the first: "0xB100 at PC 0x00000104, mode SVC, Thumb".
  std::uint64_t Taken() const { return taken_; }
  const std::string &First() const { return first_; }

 private:
  static bool OnTrap(uc_engine *uc, void *self);
  static void OnHookedInstruction(uc_engine *uc, std::uint64_t address, std::uint32_t size, void *self);
  const std::uint8_t *CodeAt(std::uint32_t address) const;
  bool UndefinedAt(std::uint32_t address, bool thumb) const;
  void Take(uc_engine *uc, std::uint32_t address, bool thumb);
  bool Hooked(std::uint32_t address) const;

  const std::uint8_t *flash_ = nullptr;
  const std::uint8_t *ram_ = nullptr;
  std::vector<std::uint32_t> hooked_;  // the addresses with a code hook: few, if any
  bool resume_ = false;
  std::uint64_t taken_ = 0;
  std::string first_;
};

}  // namespace emu
