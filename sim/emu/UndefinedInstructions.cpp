#include "UndefinedInstructions.h"

#include "ChipMap.h"
#include "CpuState.h"
#include "V5teDecoder.h"

#include <algorithm>
#include <cstdio>

namespace emu {

namespace {

bool Thumb(uc_engine *uc)
{
  return (ReadCpsr(uc) & kCpsrThumb) != 0;
}

}  // namespace

uc_err UndefinedInstructions::Install(uc_engine *uc, const std::uint8_t *flash, const std::uint8_t *ram)
{
  flash_ = flash;
  ram_ = ram;
  uc_hook hook;
  return uc_hook_add(uc, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void *>(OnTrap), this, 1, 0);
}

const std::uint8_t *UndefinedInstructions::CodeAt(std::uint32_t address) const
{
  // Unicorn translates code from mapped memory only: flash or RAM.
  return address < kFlashBase + kFlashSize ? flash_ + (address - kFlashBase) : ram_ + (address - kRamBase);
}

bool UndefinedInstructions::UndefinedAt(std::uint32_t address, bool thumb) const
{
  return !V5teHas(InstructionAt(CodeAt(address), thumb), thumb);
}

bool UndefinedInstructions::Hooked(std::uint32_t address) const
{
  return std::find(hooked_.begin(), hooked_.end(), address) != hooked_.end();
}

void UndefinedInstructions::Take(uc_engine *uc, std::uint32_t address, bool thumb)
{
  if (taken_++ == 0) {
    char bits[16];
    std::snprintf(bits, sizeof bits, thumb ? "0x%04X" : "0x%08X", InstructionAt(CodeAt(address), thumb));
    first_ = std::string(bits) + " at PC " + Hex32(address) + ", " + DescribeState(ReadCpsr(uc));
  }
  EnterException(uc, Exception::kUndefined, address + InstructionSize(thumb));
}

std::uint32_t UndefinedInstructions::BytesToRun(uc_engine *uc, std::uint32_t address, std::uint32_t size, bool thumb)
{
  const std::uint32_t good = FirstUndefined(CodeAt(address), size, thumb);
  if (good == size) return size;
  const std::uint32_t bad = address + good;
  if (good == 0) {
    Take(uc, bad, thumb);
    return 0;
  }
  if (Hooked(bad)) return good;
  // Every block holding the bad instruction is translated again, with the
  // hook that stops it; this one restarts (writing PC continues there).
  uc_hook hook;
  if (uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(OnHookedInstruction), this, bad, bad) != UC_ERR_OK)
    return size;
  hooked_.push_back(bad);
  uc_ctl_remove_cache(uc, address, address + size);
  const std::uint32_t restart = address | (thumb ? 1 : 0);
  uc_reg_write(uc, UC_ARM_REG_PC, &restart);
  return 0;
}

void UndefinedInstructions::OnHookedInstruction(uc_engine *uc, std::uint64_t address, std::uint32_t, void *context)
{
  auto &self = *static_cast<UndefinedInstructions *>(context);
  const auto at = static_cast<std::uint32_t>(address);
  // Code in RAM may have changed since the hook was added.
  const bool thumb = Thumb(uc);
  if (self.UndefinedAt(at, thumb)) self.Take(uc, at, thumb);
}

bool UndefinedInstructions::OnTrap(uc_engine *uc, void *context)
{
  auto &self = *static_cast<UndefinedInstructions *>(context);
  // The PC is the trapped instruction's; Unicorn ends the run all the same.
  self.Take(uc, ReadPc(uc), Thumb(uc));
  self.resume_ = true;
  return true;
}

bool UndefinedInstructions::TakeResume()
{
  const bool resume = resume_;
  resume_ = false;
  return resume;
}

}  // namespace emu
