// The emulated chip: an ARM946 core on Unicorn running a flash image, with
// RAM, the register block and the board's own devices shared with the
// virtual board's device models (sim/models/DeviceModels), the MAC's line on
// IRQ and the board's tick, kept to wall-clock time, on FIQ. Every uc_*
// call happens on the thread that calls Run.
#pragma once

#include "DeviceModels.h"
#include "Events.h"
#include "FaultReport.h"
#include "RegisterBus.h"
#include "Scheduler.h"
#include "UndefinedInstructions.h"
#include "WallTick.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unicorn/unicorn.h>
#include <vector>

namespace emu {

struct RunOutcome {
  // kHalted: the core waits for an interrupt with IRQ and FIQ both masked,
  // which nothing can end: the firmware's way to say it is done. kReset:
  // the chip is to start again from reset (the reset control, or
  // RequestReset); kPowerCut: power failed during a flash operation. After
  // either, a new Emulator on the same models is the chip starting again.
  enum Kind { kStopped, kAtLimit, kHalted, kFault, kReset, kPowerCut } kind;
  std::string message;  // the fault or where it halted, one line
};

class Emulator {
 public:
  // `flash` holds the whole flash, loaded into the models' flash first; the
  // chip's memory must be mapped (sim::MapChipMemory). RAM and the register
  // block are cleared, as at reset.
  Emulator(const std::vector<std::uint8_t> &flash, sim::DeviceModels &models);
  // The same with the models' flash as it stands.
  explicit Emulator(sim::DeviceModels &models);
  ~Emulator();
  Emulator(const Emulator &) = delete;
  Emulator &operator=(const Emulator &) = delete;

  // Empty when the core is ready to run.
  const std::string &error() const { return error_; }
  // Ends the run after `count` more instructions or so (0: never).
  void LimitInstructions(std::uint64_t count) { scheduler_.LimitInstructions(count); }
  // From reset until a stop request, the limit, a halt or a fault.
  RunOutcome Run();
  // Any thread.
  void RequestStop() { events_.Post(kStopRequest); }
  // From a signal handler.
  void RequestStopFromSignal() { events_.PostFromSignal(kStopRequest); }
  // Any thread: the run ends with kReset, as when the firmware asks for it.
  void RequestReset() { EndForRestart(RunOutcome::kReset); }
  // Instructions run so far (Thumb and ARM alike); any thread.
  std::uint64_t Instructions() const { return scheduler_.Instructions(); }
  // The undefined-instruction exceptions the core took, and the first one
  // (the image's handler may not say).
  std::uint64_t UndefinedTaken() const { return undefined_.Taken(); }
  const std::string &FirstUndefined() const { return undefined_.First(); }

 private:
  static void RaiseEthernet(void *self);
  static bool EthernetLine(void *models);
  static std::uint64_t CoreCycles(void *self);
  static void ResetRequested(void *self);
  static void PowerFailed(void *self);
  static void FlashChanged(std::uint32_t address, std::uint32_t length, void *self);
  void EndForRestart(RunOutcome::Kind why);
  std::string Setup();

  sim::DeviceModels &models_;
  uc_engine *uc_ = nullptr;
  RegisterBus bus_;
  Events events_;
  WallTick tick_;
  UndefinedInstructions undefined_;
  Scheduler scheduler_;
  FaultReport faults_;
  std::string error_;
  // kReset or kPowerCut once the run is to end for a restart, else kStopped.
  std::atomic<RunOutcome::Kind> restart_{RunOutcome::kStopped};
};

}  // namespace emu
