/* Board support of the development board: IRQ = Ethernet, FIQ = 1 ms tick. */
#include "BoardSupport.h"

#include "BoardRegisters.h"
#include "zm740sock/zm740sock.h"

#include <stdint.h>

namespace {

// CPSR's interrupt masks.
constexpr uint32_t kCpsrIrqMask = 1u << 7;  // I
constexpr uint32_t kCpsrFiqMask = 1u << 6;  // F

// The tick source counts one millisecond per FIQ; missed ticks are not made up.
constexpr UINT32 kMsPerTick = 1;

}  // namespace

// CPSR and CP15 are reached only from ARM state: these three are ARM code,
// called from Thumb through BLX.
extern "C" __attribute__((target("arm"))) void BoardEnableInterrupts(void)
{
  uint32_t cpsr;
  __asm__ volatile("mrs %0, cpsr" : "=r"(cpsr));
  cpsr &= ~(kCpsrIrqMask | kCpsrFiqMask);
  // CPSR control field: I and F cleared, mode and state unchanged.
  __asm__ volatile("msr cpsr_c, %0" : : "r"(cpsr) : "memory");
}

extern "C" __attribute__((target("arm"))) void BoardIdle(void)
{
  // CP15 c7 wait for interrupt: the core stops until IRQ or FIQ is pending,
  // and resumes after the instruction once the handler has returned.
  __asm__ volatile("mcr p15, 0, %0, c7, c0, 4" : : "r"(0) : "memory");
}

extern "C" __attribute__((target("arm"), noreturn)) void BoardHalt(void)
{
  uint32_t cpsr;
  __asm__ volatile("mrs %0, cpsr" : "=r"(cpsr));
  cpsr |= kCpsrIrqMask | kCpsrFiqMask;
  // CPSR control field: I and F set, mode and state unchanged.
  __asm__ volatile("msr cpsr_c, %0" : : "r"(cpsr) : "memory");
  for (;;) __asm__ volatile("mcr p15, 0, %0, c7, c0, 4" : : "r"(0) : "memory");
}

extern "C" void BoardIrqHandler(void)
{
  ZM740NET_ETHIsr();
}

extern "C" void BoardFiqHandler(void)
{
  R32_TICK_STATUS = RB_TICK_PENDING;  // drops the FIQ line
  ZM740NET_TimeIsr(kMsPerTick);
}
