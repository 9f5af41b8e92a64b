// The ARM core's state as the emulator needs it: the program status bits,
// the exception entry Unicorn leaves to the host, and a readable name of
// where the core is.
#pragma once

#include <cstdint>
#include <string>
#include <unicorn/unicorn.h>

namespace emu {

constexpr std::uint32_t kCpsrModeMask = 0x1F;
constexpr std::uint32_t kCpsrThumb = 1u << 5;
constexpr std::uint32_t kCpsrFiqMasked = 1u << 6;
constexpr std::uint32_t kCpsrIrqMasked = 1u << 7;

enum class Exception { kIrq, kFiq, kUndefined };

std::uint32_t ReadCpsr(uc_engine *uc);
std::uint32_t ReadPc(uc_engine *uc);
// Enters the exception's vector in ARM state with the core's banked
// registers as the hardware sets them, so that the handler's return
// (SUBS PC, LR, #4 for IRQ and FIQ, MOVS PC, LR for an undefined
// instruction) resumes at `resume`, the next instruction not yet run, in the
// state the CPSR had.
void EnterException(uc_engine *uc, Exception exception, std::uint32_t resume);
// "mode SVC, Thumb" and the like.
std::string DescribeState(std::uint32_t cpsr);
// "0x0001F2A4": the way addresses are written in the emulator's messages.
std::string Hex32(std::uint64_t value);
// "PC 0x..., mode SVC, Thumb": where the core is now.
std::string DescribeWhere(uc_engine *uc);

}  // namespace emu
