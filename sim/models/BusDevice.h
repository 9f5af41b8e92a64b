// A device of the board's own on the chip's external bus: 32-bit registers
// on a 4 KiB page, reached by word accesses; the bus hands each one over
// with its offset in the page.
#pragma once

#include <cstdint>

namespace sim {

class BusDevice {
 public:
  virtual std::uint32_t Read(std::uint32_t offset) = 0;
  virtual void Write(std::uint32_t offset, std::uint32_t value) = 0;

 protected:
  ~BusDevice() = default;
};

}  // namespace sim
