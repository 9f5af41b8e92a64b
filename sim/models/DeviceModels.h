// The chip's device models on their register pages: the plain port
// registers, the Ethernet MAC (with its PHY) and UART1, and the log of the
// register writes they share; and the board's own devices on its window of
// the external bus: the tick, the NOR flash with its controller, the reset
// control. One set per process; a runner puts the register pages behind the
// register trap (sim/native) or the emulated core's bus (sim/emu), where the
// board's pages go too.
#pragma once

#include "BusDevice.h"
#include "FlashController.h"
#include "MacModel.h"
#include "NorFlash.h"
#include "PlainRegisters.h"
#include "RegisterLog.h"
#include "ResetControl.h"
#include "SfrDevice.h"
#include "TickModel.h"
#include "UartModel.h"

#include <array>
#include <cstdint>

namespace sim {

// A model and the 4 KiB page of the register block it owns.
struct RegisterPage {
  std::uint32_t address;
  SfrDevice *device;
};

// A device of the board's own and its 4 KiB page on the external bus.
struct BusPage {
  std::uint32_t address;
  BusDevice *device;
};

struct DeviceModels {
  RegisterLog log;
  PlainRegisters ports{log};
  MacModel mac{log};
  UartModel uart{log};
  TickModel tick;
  NorFlash flash;
  FlashController flashController{flash};
  ResetControl resetControl;

  // Each model on its page, where the chip's map puts the device: what the
  // trap or the bus attaches.
  std::array<RegisterPage, 3> Pages();
  // The board's devices in its window on the external bus (BoardRegisters.h).
  std::array<BusPage, 3> BusPages();
  // The chip's reset line: the MAC stops its DMA and its events, the tick
  // drops FIQ, the flash controller goes idle. The flash keeps its bytes.
  void ResetChip();
};

}  // namespace sim
