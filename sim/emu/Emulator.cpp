#include "Emulator.h"

#include "BoardBus.h"
#include "ChipMap.h"
#include "ChipMemory.h"
#include "CpuState.h"

#include <chrono>
#include <cstring>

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
    : models_(models), tick_(models.tick), scheduler_(events_, tick_, undefined_, EthernetLine, &models)
{
  if (flash.size() != kFlashSize) {
    error_ = "the image is not a whole flash";
    return;
  }
  models_.flash.Load(flash);
  error_ = Setup();
}

Emulator::Emulator(sim::DeviceModels &models)
    : models_(models), tick_(models.tick), scheduler_(events_, tick_, undefined_, EthernetLine, &models)
{
  error_ = Setup();
}

Emulator::~Emulator()
{
  models_.mac.SetIrq(nullptr, nullptr);
  models_.flash.StopListening(this);
  models_.flashController.SetClock(nullptr, nullptr);
  models_.flashController.SetPowerFails(nullptr, nullptr);
  models_.resetControl.SetRequest(nullptr, nullptr);
  if (uc_ != nullptr) uc_close(uc_);
}

std::string Emulator::Setup()
{
  static_assert(kFlashSize == sim::NorFlash::kBytes, "the board's flash fills the chip's code area");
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
  // Flash is read-only to the core: a store there is a fault; its
  // controller changes it. RAM is the host mapping the MAC's DMA thread
  // writes directly.
  if (err == UC_ERR_OK)
    err = uc_mem_map_ptr(uc_, kFlashBase, kFlashSize, UC_PROT_READ | UC_PROT_EXEC, models_.flash.Bytes());
  if (err == UC_ERR_OK) err = uc_mem_map_ptr(uc_, kRamBase, kRamSize, UC_PROT_ALL, ram);
  if (err == UC_ERR_OK) err = bus_.Map(uc_);
  if (err == UC_ERR_OK) err = MapBoardBus(uc_, models_);
  if (err == UC_ERR_OK) err = scheduler_.Install(uc_);
  // The hooks come before any code is translated, so every block gets them
  // (a flush of the translation cache would clear Unicorn's whole 1 GiB code buffer).
  if (err == UC_ERR_OK) err = faults_.Install(uc_);
  if (err == UC_ERR_OK) err = undefined_.Install(uc_, models_.flash.Bytes(), ram);
  if (err != UC_ERR_OK) return std::string("Unicorn: ") + uc_strerror(err);
  models_.mac.SetIrq(RaiseEthernet, this);
  models_.flash.Listen(FlashChanged, this);
  models_.flashController.SetClock(CoreCycles, this);
  models_.flashController.SetPowerFails(PowerFailed, this);
  models_.resetControl.SetRequest(ResetRequested, this);
  models_.uart.SetClock(WallNs, nullptr);
  return "";
}

// One instruction a cycle: the emulator's time base.
std::uint64_t Emulator::CoreCycles(void *self)
{
  return static_cast<Emulator *>(self)->Instructions();
}

void Emulator::ResetRequested(void *self)
{
  static_cast<Emulator *>(self)->EndForRestart(RunOutcome::kReset);
}

void Emulator::PowerFailed(void *self)
{
  static_cast<Emulator *>(self)->EndForRestart(RunOutcome::kPowerCut);
}

// Code translated, or checked, from the old bytes must not run for the new.
void Emulator::FlashChanged(std::uint32_t address, std::uint32_t length, void *self)
{
  Emulator &chip = *static_cast<Emulator *>(self);
  uc_ctl_remove_cache(chip.uc_, address, address + length);
  chip.scheduler_.Forget(address, length);
}

// A power cut outranks a reset asked for at the same time.
void Emulator::EndForRestart(RunOutcome::Kind why)
{
  RunOutcome::Kind before = RunOutcome::kStopped;
  if (!restart_.compare_exchange_strong(before, why) && why == RunOutcome::kPowerCut) restart_ = why;
  events_.Post(kStopRequest);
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
    if (scheduler_.HowEnded() == Scheduler::Ended::kOnRequest) return {restart_.load(), ""};
    if (scheduler_.HowEnded() == Scheduler::Ended::kAtLimit) return {RunOutcome::kAtLimit, ""};
    const std::uint32_t cpsr = ReadCpsr(uc_);
    resume = ReadPc(uc_) | ((cpsr & kCpsrThumb) != 0 ? 1 : 0);
    // Unicorn ended the run at an instruction it traps: the core goes on in the handler.
    if (undefined_.TakeResume()) continue;
    // The core waits for an interrupt (WFI): PC is past the instruction.
    if ((cpsr & kCpsrIrqMasked) != 0 && (cpsr & kCpsrFiqMasked) != 0)
      return {RunOutcome::kHalted, "waiting for an interrupt with IRQ and FIQ masked, " + DescribeWhere(uc_)};
    while (!scheduler_.InterruptWaiting()) events_.SleepUntil(tick_.Due());
  }
}

}  // namespace emu
