// The bytes a user would flash: an Intel HEX or a flat binary file, placed
// in a flash-sized buffer from address 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct FlashImage {
  std::vector<std::uint8_t> bytes;  // kFlashSize bytes; what the file leaves out reads erased (0xFF)
  std::string error;  // empty when loaded
};

// A name ending in .hex (any case) is read as Intel HEX, anything else as binary.
FlashImage LoadFlashImage(const std::string &path);

// Bytes a programmer writes at an address of the flash over a loaded image:
// a device's records, made by their own writers (the board's).
struct FlashWrite {
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
};

// Writes each into `flash` (the whole flash). Empty, or which one does not
// fit; then `flash` is as it was.
std::string WriteIntoFlash(const std::vector<FlashWrite> &writes, std::vector<std::uint8_t> &flash);

}  // namespace emu
