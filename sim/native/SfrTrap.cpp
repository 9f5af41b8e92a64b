#include "SfrTrap.h"

#include "ZM740SFR.h"

#include <csignal>
#include <sys/mman.h>
#include <ucontext.h>

namespace sim {

namespace {

constexpr std::uint32_t kPage = 0x1000;
constexpr std::uint32_t kPages = SZ_SFR / kPage;
constexpr long kTrapFlag = 0x100;
constexpr long kWriteFault = 0x2;

SfrDevice *Devices[kPages];
sigset_t HeldOff;

// The access in flight between the fault and the single step.
struct {
  std::uint32_t address;
  bool write;
  sigset_t wasBlocked;
} Pending;

std::uint32_t PageOf(std::uint32_t address)
{
  return address & ~(kPage - 1);
}

void Protect(std::uint32_t page, int protection)
{
  mprotect(reinterpret_cast<void *>(static_cast<std::uintptr_t>(page)), kPage, protection);
}

bool InBlock(std::uintptr_t address)
{
  return address >= BA_SFR && address < BA_SFR + SZ_SFR;
}

#if defined(__x86_64__)
// The fault's error code tells a write from a read; the trap flag steps one instruction.
void OnFault(int, siginfo_t *info, void *context)
{
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (!InBlock(address)) {
    signal(SIGSEGV, SIG_DFL);  // a genuine fault: let it end the program
    return;
  }
  auto *uc = static_cast<ucontext_t *>(context);
  Pending.address = static_cast<std::uint32_t>(address);
  Pending.write = (uc->uc_mcontext.gregs[REG_ERR] & kWriteFault) != 0;
  SfrDevice *device = Devices[(Pending.address - BA_SFR) / kPage];
  Protect(PageOf(Pending.address), PROT_READ | PROT_WRITE);
  if (device != nullptr && !Pending.write) device->BeforeRead(Pending.address);
  Pending.wasBlocked = uc->uc_sigmask;
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&HeldOff, s)) sigaddset(&uc->uc_sigmask, s);
  uc->uc_mcontext.gregs[REG_EFL] |= kTrapFlag;
}

void OnStep(int, siginfo_t *, void *context)
{
  auto *uc = static_cast<ucontext_t *>(context);
  uc->uc_mcontext.gregs[REG_EFL] &= ~kTrapFlag;
  SfrDevice *device = Devices[(Pending.address - BA_SFR) / kPage];
  if (device != nullptr) {
    if (Pending.write)
      device->AfterWrite(Pending.address);
    else
      device->AfterRead(Pending.address);
  }
  Protect(PageOf(Pending.address), PROT_NONE);
  uc->uc_sigmask = Pending.wasBlocked;
}
#endif

}  // namespace

void SfrTrapAttach(std::uint32_t page, SfrDevice *device)
{
  Devices[(page - BA_SFR) / kPage] = device;
}

bool SfrTrapStart(const int *heldOff, int count)
{
#if !defined(__x86_64__)
  (void)heldOff;
  (void)count;
  return false;  // stepping one access at a time is done for x86-64 hosts only
#else
  static bool started = false;
  if (started) return true;
  sigemptyset(&HeldOff);
  for (int i = 0; i < count; ++i) sigaddset(&HeldOff, heldOff[i]);
  struct sigaction fault = {};
  fault.sa_sigaction = OnFault;
  fault.sa_flags = SA_SIGINFO;
  fault.sa_mask = HeldOff;
  struct sigaction step = fault;
  step.sa_sigaction = OnStep;
  if (sigaction(SIGSEGV, &fault, nullptr) != 0 || sigaction(SIGTRAP, &step, nullptr) != 0) return false;
  for (std::uint32_t page = BA_SFR; page < BA_SFR + SZ_SFR; page += kPage) Protect(page, PROT_NONE);
  started = true;
  return true;
#endif
}

}  // namespace sim
