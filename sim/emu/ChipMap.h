// The emulated chip's memory map: flash, RAM and the register block; beyond
// them only the pages of the board's own devices (BoardBus), and nothing else.
#pragma once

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

}  // namespace emu
