#include "Scheduler.h"

#include "ChipMap.h"
#include "CpuState.h"

namespace emu {

namespace {

// A look at the wall clock costs about as much as a short block: one per
// this many instructions (tens of microseconds) keeps the tick's error small.
constexpr std::uint64_t kInstructionsPerClockLook = 4096;
constexpr std::uint32_t kFlashHalfwords = kFlashSize / 2;
constexpr std::uint32_t kRamHalfwords = kRamSize / 2;
constexpr std::uint8_t kSeen = 1u << 0;
constexpr std::uint8_t kThumbState = 1u << 1;
constexpr std::uint8_t kCoreInstructionsOnly = 1u << 2;
// A translated block ends within its page (1 KiB or 4 KiB on ARM).
constexpr std::uint32_t kBlockPageBytes = 4096;

}  // namespace

Scheduler::Scheduler(Events &events, WallTick &tick, UndefinedInstructions &undefined, LineQuery ethernetLine,
                     void *context)
    : events_(events),
      tick_(tick),
      undefined_(undefined),
      ethernetLine_(ethernetLine),
      context_(context),
      state_(kFlashHalfwords + kRamHalfwords, 0)
{
}

uc_err Scheduler::Install(uc_engine *uc)
{
  uc_hook hook;
  return uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(OnBlock), this, 1, 0);
}

void Scheduler::Count(std::uint64_t instructions)
{
  // One writer: a plain store keeps the hook free of locked instructions.
  instructions_.store(instructions_.load(std::memory_order_relaxed) + instructions, std::memory_order_relaxed);
}

std::uint8_t *Scheduler::StateAt(std::uint32_t address)
{
  if (address < kFlashBase + kFlashSize) return &state_[(address - kFlashBase) / 2];
  if (address - kRamBase < kRamSize) return &state_[kFlashHalfwords + (address - kRamBase) / 2];
  return nullptr;
}

void Scheduler::Forget(std::uint32_t address, std::uint32_t length)
{
  // A block that reaches into the change starts in the change's first page or later.
  const std::uint32_t end = address + length;
  for (std::uint32_t at = address & ~(kBlockPageBytes - 1); at < end; at += 2) {
    if (std::uint8_t *state = StateAt(at)) *state = 0;
  }
}

bool Scheduler::ThumbAt(uc_engine *uc, std::uint8_t *state)
{
  if (state != nullptr && (*state & kSeen) != 0) return (*state & kThumbState) != 0;
  const bool thumb = (ReadCpsr(uc) & kCpsrThumb) != 0;
  if (state != nullptr) *state = kSeen | (thumb ? kThumbState : 0);
  return thumb;
}

bool Scheduler::EthernetLineHigh()
{
  // Cleared before the look, set again while high: a raise in between is not lost.
  if (!events_.Take(kEthernetLine)) return false;
  if (!ethernetLine_(context_)) return false;
  // Sets the bit without Post's lock and wake-up: the thread that would be woken is the one
  // running here.
  events_.PostFromSignal(kEthernetLine);
  return true;
}

bool Scheduler::InterruptWaiting()
{
  // The instruction count stands still while the core waits, so the clock is read on each call
  // instead of by count.
  tick_.Look(Events::Clock::now());
  return tick_.Requested() || (events_.Peek() & kStopRequest) != 0 || EthernetLineHigh();
}

bool Scheduler::Divert(uc_engine *uc, std::uint32_t address)
{
  if ((events_.Peek() & kStopRequest) != 0) {
    ended_ = Ended::kOnRequest;
    uc_emu_stop(uc);
    return true;
  }
  const std::uint32_t cpsr = ReadCpsr(uc);
  if (tick_.Requested() && (cpsr & kCpsrFiqMasked) == 0) {
    EnterException(uc, Exception::kFiq, address);
    return true;
  }
  if ((events_.Peek() & kEthernetLine) != 0 && (cpsr & kCpsrIrqMasked) == 0 && EthernetLineHigh()) {
    EnterException(uc, Exception::kIrq, address);
    return true;
  }
  return false;
}

void Scheduler::OnBlock(uc_engine *uc, std::uint64_t address, std::uint32_t size, void *context)
{
  Scheduler &self = *static_cast<Scheduler *>(context);
  const std::uint64_t now = self.Instructions();
  if (now >= self.nextClockLook_) {
    self.nextClockLook_ = now + kInstructionsPerClockLook;
    self.tick_.Look(Events::Clock::now());
  }
  const auto at = static_cast<std::uint32_t>(address);
  if ((self.events_.Peek() != 0 || self.tick_.Requested()) && self.Divert(uc, at)) return;
  std::uint8_t *state = self.StateAt(at);
  const bool thumb = self.ThumbAt(uc, state);
  std::uint32_t runs = size;
  // Code runs from flash and RAM only: elsewhere the fetch faults first.
  if (state != nullptr && (*state & kCoreInstructionsOnly) == 0) {
    runs = self.undefined_.BytesToRun(uc, at, size, thumb);
    if (runs == 0) return;
    if (runs == size && at < kFlashBase + kFlashSize) *state |= kCoreInstructionsOnly;
  }
  self.Count(runs >> (thumb ? 1 : 2));
  if (self.limit_ != 0 && self.Instructions() >= self.limit_) {
    self.ended_ = Ended::kAtLimit;
    uc_emu_stop(uc);
  }
}

}  // namespace emu
