// A device model as the register bus sees it. Whatever carries the
// firmware's register accesses (the native board's trap, the emulated core's
// bus) asks the device to prepare a read, lets the access reach the register
// memory, then has the device see the result: a read to acknowledge, a write
// to act on.
#pragma once

#include <cstdint>

namespace sim {

class SfrDevice {
 public:
  virtual void BeforeRead(std::uint32_t address) = 0;
  virtual void AfterRead(std::uint32_t address) = 0;
  virtual void AfterWrite(std::uint32_t address) = 0;

 protected:
  ~SfrDevice() = default;
};

}  // namespace sim
