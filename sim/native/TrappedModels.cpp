#include "TrappedModels.h"

#include "BoardSignals.h"
#include "ChipMemory.h"
#include "SfrTrap.h"
#include "ZM740SFR.h"

namespace sim {

namespace {

constexpr std::uint32_t kPortPage = BA_SFR;
constexpr std::uint32_t kUartPage = BA_UART1 & ~0xFFFu;

}  // namespace

DeviceModels *StartTrappedModels()
{
  static DeviceModels *models = nullptr;
  if (models != nullptr) return models;
  if (!MapChipMemory()) return nullptr;
  static DeviceModels instance;
  SfrTrapAttach(kPortPage, &instance.ports);
  SfrTrapAttach(BA_ETH, &instance.mac);
  SfrTrapAttach(kUartPage, &instance.uart);
  if (!SfrTrapStart(kIrqSignals, static_cast<int>(sizeof kIrqSignals / sizeof kIrqSignals[0]))) return nullptr;
  models = &instance;
  return models;
}

}  // namespace sim
