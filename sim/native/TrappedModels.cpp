#include "TrappedModels.h"

#include "InterruptSignals.h"
#include "ChipMemory.h"
#include "SfrTrap.h"

namespace sim {

DeviceModels *StartTrappedModels()
{
  static DeviceModels *models = nullptr;
  if (models != nullptr) return models;
  if (!MapChipMemory()) return nullptr;
  static DeviceModels instance;
  // The board's own devices (BusPages) stay out: the firmware compiled in
  // here is the library code, served by TickTimer's signal, not the chip's
  // board support that would reach them.
  for (const RegisterPage &page : instance.Pages()) SfrTrapAttach(page.address, page.device);
  if (!SfrTrapStart(kIrqSignals, static_cast<int>(sizeof kIrqSignals / sizeof kIrqSignals[0]))) return nullptr;
  models = &instance;
  return models;
}

}  // namespace sim
