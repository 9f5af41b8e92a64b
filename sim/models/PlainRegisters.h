// A page of registers without side effects (the ports): writes are only logged.
#pragma once

#include "RegisterLog.h"
#include "SfrDevice.h"

namespace sim {

class PlainRegisters final : public SfrDevice {
 public:
  explicit PlainRegisters(RegisterLog &log) : log_(log) {}
  void BeforeRead(std::uint32_t) override {}
  void AfterRead(std::uint32_t) override {}
  void AfterWrite(std::uint32_t address) override;

 private:
  RegisterLog &log_;
};

}  // namespace sim
