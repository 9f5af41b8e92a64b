// The emulated chip's memory map: flash, RAM, the register block and the
// board's window on the external bus, and nothing else.
#pragma once

#include "BoardRegisters.h"
#include "ZM740SFR.h"

#include <cstdint>

namespace emu {

constexpr std::uint32_t kFlashBase = BA_CODE;
constexpr std::uint32_t kFlashSize = SZ_CODE;
// What NOR flash reads where nothing was programmed.
constexpr std::uint8_t kErasedFlashByte = 0xFF;
constexpr std::uint32_t kRamBase = BA_RAM;
constexpr std::uint32_t kRamSize = SZ_RAM;
constexpr std::uint32_t kRegisterBase = BA_SFR;
constexpr std::uint32_t kRegisterSize = SZ_SFR;
constexpr std::uint32_t kBoardBase = BA_BOARD;
constexpr std::uint32_t kBoardSize = SZ_BOARD;

}  // namespace emu
