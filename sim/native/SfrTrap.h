// Makes every access to the register block visible to the device models, as
// the chip's bus would: the block is kept inaccessible; an access faults, the
// device prepares a read, the one instruction runs single-stepped with the
// page open and the interrupts of the board held off, then the device sees
// the result (a read to acknowledge, a write to act on).
#pragma once

#include "SfrDevice.h"

#include <cstdint>

namespace sim {

// Devices own whole 4 KiB pages of the register block.
void SfrTrapAttach(std::uint32_t page, SfrDevice *device);
// Starts trapping (after MapChipMemory); `heldOff` are the signals that
// stand for the board's interrupts.
bool SfrTrapStart(const int *heldOff, int count);

}  // namespace sim
