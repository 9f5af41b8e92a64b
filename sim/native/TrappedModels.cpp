#include "TrappedModels.h"

#include "InterruptSignals.h"
#include "ChipMemory.h"
#include "SfrTrap.h"

#include <time.h>

namespace sim {

std::uint64_t HostClockNs(void *)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

DeviceModels *StartTrappedModels()
{
  static DeviceModels *models = nullptr;
  if (models != nullptr) return models;
  if (!MapChipMemory()) return nullptr;
  static DeviceModels instance;
  instance.uart.SetClock(HostClockNs, nullptr);
  // The board's own devices (BusPages) stay out: the firmware compiled in
  // here is the library code, served by TickTimer's signal, not the chip's
  // board support that would reach them.
  for (const RegisterPage &page : instance.Pages()) SfrTrapAttach(page.address, page.device);
  if (!SfrTrapStart(kIrqSignals, static_cast<int>(sizeof kIrqSignals / sizeof kIrqSignals[0]))) return nullptr;
  models = &instance;
  return models;
}

}  // namespace sim
