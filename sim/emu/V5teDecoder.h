// Which encodings the chip's ARMv5TE core (ARM and Thumb-1, no Jazelle) has.
// Unicorn's ARM946 also runs some later ones (Thumb CBZ, IT, the hints) that
// the chip takes as undefined instructions; those it traps itself never run
// either way.
#pragma once

#include <cstdint>

namespace emu {

bool ArmV5teHas(std::uint32_t instruction);
// Thumb-1 decodes every halfword on its own: BL and BLX are two instructions.
bool ThumbV5teHas(std::uint16_t halfword);
// The offset of the first instruction in `code` the core lacks, or `size`
// when it has them all. `code` holds little-endian instructions.
std::uint32_t FirstUndefined(const std::uint8_t *code, std::uint32_t size, bool thumb);

}  // namespace emu
