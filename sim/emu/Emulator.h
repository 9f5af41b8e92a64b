// The emulated chip: an ARM946 core on Unicorn running a flash image, with
// RAM and the register block shared with the virtual board's device models
// (sim/models/DeviceModels), the MAC's line on IRQ and the board's tick,
// kept to wall-clock time, on FIQ. Every uc_* call happens on the thread
// that calls Run.
#pragma once

#include "ChipMap.h"
#include "DeviceModels.h"
#include "Events.h"
#include "FaultReport.h"
#include "RegisterBus.h"
#include "Scheduler.h"
#include "UndefinedInstructions.h"
#include "WallTick.h"

#include <cstdint>
#include <string>
#include <unicorn/unicorn.h>
#include <vector>

namespace emu {

struct RunOutcome {
  // kHalted: the core waits for an interrupt with IRQ and FIQ both masked,
  // which nothing can end: the firmware's way to say it is done.
  enum Kind { kStopped, kAtLimit, kHalted, kFault } kind;
  std::string message;  // the fault or where it halted, one line
};

class Emulator {
 public:
  // `flash` holds the whole flash; the chip's memory must be mapped
  // (sim::MapChipMemory). RAM and the register block are cleared, as at reset.
  Emulator(const std::vector<std::uint8_t> &flash, sim::DeviceModels &models);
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
  // Instructions run so far (Thumb and ARM alike); any thread.
  std::uint64_t Instructions() const { return scheduler_.Instructions(); }
  // The undefined-instruction exceptions the core took, and the first one
  // (the image's handler may not say).
  std::uint64_t UndefinedTaken() const { return undefined_.Taken(); }
  const std::string &FirstUndefined() const { return undefined_.First(); }

 private:
  static void RaiseEthernet(void *self);
  static bool EthernetLine(void *models);
  std::string Setup(const std::vector<std::uint8_t> &flash);

  sim::DeviceModels &models_;
  uc_engine *uc_ = nullptr;
  void *flash_ = nullptr;
  RegisterBus bus_{kRegisterBase};
  RegisterBus boardBus_{kBoardBase};
  Events events_;
  WallTick tick_;
  UndefinedInstructions undefined_;
  Scheduler scheduler_;
  FaultReport faults_;
  std::string error_;
};

}  // namespace emu
