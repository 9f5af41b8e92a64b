// The emulator thread's scheduler, run by Unicorn before every translated
// block: counts instructions (the virtual time between looks at the wall
// clock), ends the tick's periods, enters FIQ or IRQ while its line is high
// and the core has it unmasked, has the block's instructions checked against
// the core's, and ends the run on request or at an instruction limit.
#pragma once

#include "Events.h"
#include "UndefinedInstructions.h"
#include "WallTick.h"

#include <atomic>
#include <cstdint>
#include <unicorn/unicorn.h>
#include <vector>

namespace emu {

class Scheduler {
 public:
  using LineQuery = bool (*)(void *context);
  enum class Ended { kNo, kOnRequest, kAtLimit };

  Scheduler(Events &events, WallTick &tick, UndefinedInstructions &undefined, LineQuery ethernetLine, void *context);
  uc_err Install(uc_engine *uc);
  // 0: no limit.
  void LimitInstructions(std::uint64_t limit) { limit_ = limit; }
  Ended HowEnded() const { return ended_; }
  // Instructions run so far; readable from any thread.
  std::uint64_t Instructions() const { return instructions_.load(std::memory_order_relaxed); }
  // Whether an interrupt waits (masked or not), or a stop request: what ends
  // the core's wait for an interrupt.
  bool InterruptWaiting();
  // Code at [address, address + length) changed: its blocks are looked at
  // again before they next run.
  void Forget(std::uint32_t address, std::uint32_t length);

 private:
  static void OnBlock(uc_engine *uc, std::uint64_t address, std::uint32_t size, void *self);
  // True when the block at `address` must not run now: an exception was
  // entered instead, or the run ends.
  bool Divert(uc_engine *uc, std::uint32_t address);
  bool EthernetLineHigh();
  // The halfword's state, or null outside flash and RAM.
  std::uint8_t *StateAt(std::uint32_t address);
  bool ThumbAt(uc_engine *uc, std::uint8_t *state);
  void Count(std::uint64_t instructions);

  Events &events_;
  WallTick &tick_;
  UndefinedInstructions &undefined_;
  LineQuery ethernetLine_;
  void *context_;
  std::uint64_t limit_ = 0;
  std::uint64_t nextClockLook_ = 0;
  Ended ended_ = Ended::kNo;
  std::atomic<std::uint64_t> instructions_{0};
  // Per halfword of flash and RAM: 0 not seen yet, else seen, whether the
  // code there is Thumb (a block's state never changes at a given address)
  // and, in flash, whether the block from there holds only the core's
  // instructions. Code in RAM may change: its blocks are checked every time.
  std::vector<std::uint8_t> state_;
};

}  // namespace emu
