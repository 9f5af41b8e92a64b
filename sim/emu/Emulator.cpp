#include "Emulator.h"

#include "ChipMap.h"
#include "ChipMemory.h"
#include "CpuState.h"

#include <chrono>
#include <cstring>
#include <sys/mman.h>

namespace emu {

namespace {

// No 32-bit PC equals it: the run never ends by address.
constexpr std::uint64_t kNoEndAddress = 1ull << 32;
constexpr std::uint32_t kResetVector = 0x00000000;

// UART1's time base: the wall clock the tick follows.
std::uint64_t WallNs(void *)
{
  const auto now = Events::Clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

Emulator::Emulator(const std::vector<std::uint8_t> &flash, sim::DeviceModels &models)
    : models_(models), scheduler_(events_, tick_, EthernetLine, &models)
{
  error_ = Setup(flash);
}

Emulator::~Emulator()
{
  models_.mac.SetIrq(nullptr, nullptr);
  if (uc_ != nullptr) uc_close(uc_);
  if (flash_ != nullptr) munmap(flash_, kFlashSize);
}

std::string Emulator::Setup(const std::vector<std::uint8_t> &flash)
{
  if (flash.size() != kFlashSize) return "the image is not a whole flash";
  flash_ = mmap(nullptr, kFlashSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (flash_ == MAP_FAILED) {
    flash_ = nullptr;
    return "no memory for the flash";
  }
  std::memcpy(flash_, flash.data(), kFlashSize);
  auto *ram = const_cast<std::uint8_t *>(sim::ChipBytes(kRamBase));
  auto *registers = const_cast<std::uint8_t *>(sim::ChipBytes(kRegisterBase));
  std::memset(ram, 0, kRamSize);
  std::memset(registers, 0, kRegisterSize);

  if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_) != UC_ERR_OK) {
    uc_ = nullptr;
    return "Unicorn cannot open an ARM core";
  }
  for (const sim::RegisterPage &page : models_.Pages()) bus_.Attach(page.address, page.device);
  uc_err err = uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_946);
  // Flash is read-only to the core: a store there is a fault. RAM is the
  // host mapping the MAC's DMA thread writes directly.
  if (err == UC_ERR_OK) err = uc_mem_map_ptr(uc_, kFlashBase, kFlashSize, UC_PROT_READ | UC_PROT_EXEC, flash_);
  if (err == UC_ERR_OK) err = uc_mem_map_ptr(uc_, kRamBase, kRamSize, UC_PROT_ALL, ram);
  if (err == UC_ERR_OK) err = bus_.Map(uc_);
  if (err == UC_ERR_OK) err = scheduler_.Install(uc_);
  // The hooks come before any code is translated, so every block gets them
  // (a flush of the translation cache would clear Unicorn's whole 1 GiB code buffer).
  if (err == UC_ERR_OK) err = faults_.Install(uc_);
  if (err != UC_ERR_OK) return std::string("Unicorn: ") + uc_strerror(err);
  models_.mac.SetIrq(RaiseEthernet, this);
  models_.uart.SetClock(WallNs, nullptr);
  return "";
}

void Emulator::RaiseEthernet(void *self)
{
  static_cast<Emulator *>(self)->events_.Post(kEthernetLine);
}

bool Emulator::EthernetLine(void *models)
{
  return static_cast<sim::DeviceModels *>(models)->mac.LineHigh();
}

RunOutcome Emulator::Run()
{
  if (!error_.empty()) return {RunOutcome::kFault, error_};
  tick_.Start();
  std::uint64_t resume = kResetVector;
  for (;;) {
    const uc_err err = uc_emu_start(uc_, resume, kNoEndAddress, 0, 0);
    if (err != UC_ERR_OK) faults_.RecordEnd(uc_, err);
    if (faults_.Happened()) return {RunOutcome::kFault, faults_.Message()};
    if (scheduler_.HowEnded() == Scheduler::Ended::kOnRequest) return {RunOutcome::kStopped, ""};
    if (scheduler_.HowEnded() == Scheduler::Ended::kAtLimit) return {RunOutcome::kAtLimit, ""};
    // The core waits for an interrupt (WFI): PC is past the instruction.
    const std::uint32_t cpsr = ReadCpsr(uc_);
    if ((cpsr & kCpsrIrqMasked) != 0 && (cpsr & kCpsrFiqMasked) != 0)
      return {RunOutcome::kHalted, "waiting for an interrupt with IRQ and FIQ masked, " + DescribeWhere(uc_)};
    resume = ReadPc(uc_) | ((cpsr & kCpsrThumb) != 0 ? 1 : 0);
    while (!scheduler_.InterruptWaiting()) events_.SleepUntil(tick_.Due());
  }
}

}  // namespace emu
