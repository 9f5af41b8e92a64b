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
  for (const RegisterPage &page : instance.Pages()) SfrTrapAttach(page.address, page.device);
  if (!SfrTrapStart(kIrqSignals, static_cast<int>(sizeof kIrqSignals / sizeof kIrqSignals[0]))) return nullptr;
  models = &instance;
  return models;
}

}  // namespace sim
