// The board's own devices on the chip's external bus as Unicorn MMIO pages:
// each word access reaches the device owning its page. Accesses of another
// width read zero and write nothing, as the bus takes only words.
#pragma once

#include "DeviceModels.h"

#include <unicorn/unicorn.h>

namespace emu {

uc_err MapBoardBus(uc_engine *uc, sim::DeviceModels &models);

}  // namespace emu
