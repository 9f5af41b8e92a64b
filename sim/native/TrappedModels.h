// The native board's device models: the firmware in this process reaches
// them through the register trap. The firmware runs on the thread that
// calls StartTrappedModels.
#pragma once

#include "DeviceModels.h"

namespace sim {

// Maps the chip, puts the models on their pages and starts trapping register
// accesses; the same models each call, null when the chip's addresses cannot
// be mapped in this process.
DeviceModels *StartTrappedModels();

}  // namespace sim
