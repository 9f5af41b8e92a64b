#include "TrappedModels.h"

#include "InterruptSignals.h"
#include "ChipMemory.h"
#include "SfrTrap.h"
#include "ZM740SFR.h"

namespace sim {

namespace {

// The board's own devices on the external bus stay out of the trap: the
// firmware compiled in here is the library code, served by TickTimer's
// signal, not the chip's board support that would reach them.
bool InRegisterBlock(std::uint32_t page)
{
  return page >= BA_SFR && page < BA_SFR + SZ_SFR;
}

}  // namespace

DeviceModels *StartTrappedModels()
{
  static DeviceModels *models = nullptr;
  if (models != nullptr) return models;
  if (!MapChipMemory()) return nullptr;
  static DeviceModels instance;
  for (const RegisterPage &page : instance.Pages())
    if (InRegisterBlock(page.address)) SfrTrapAttach(page.address, page.device);
  if (!SfrTrapStart(kIrqSignals, static_cast<int>(sizeof kIrqSignals / sizeof kIrqSignals[0]))) return nullptr;
  models = &instance;
  return models;
}

}  // namespace sim
