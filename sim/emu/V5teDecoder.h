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
// 2 in Thumb state, 4 in ARM state.
std::uint32_t InstructionSize(bool thumb);
// The instruction at `code`, stored little-endian.
std::uint32_t InstructionAt(const std::uint8_t *code, bool thumb);
bool V5teHas(std::uint32_t instruction, bool thumb);
// The offset of the first instruction in `code` the core lacks, or `size`
// when it has them all. `code` holds little-endian instructions.
std::uint32_t FirstUndefined(const std::uint8_t *code, std::uint32_t size, bool thumb);

}  // namespace emu
