// The board's reset control on the external bus: a write with the request
// bit asks for the chip's reset, which whoever runs the chip carries out.
#pragma once

#include "BoardRegisters.h"
#include "BusDevice.h"

namespace sim {

class ResetControl final : public BusDevice {
 public:
  using Request = void (*)(void *context);

  static constexpr std::uint32_t kControl = RESETCTL_CONTROL;
  static constexpr std::uint32_t kRequest = RB_RESETCTL_REQUEST;

  // Set before the chip runs; called from inside the write.
  void SetRequest(Request request, void *context)
  {
    request_ = request;
    context_ = context;
  }
  std::uint32_t Read(std::uint32_t) override { return 0; }
  void Write(std::uint32_t offset, std::uint32_t value) override
  {
    if (offset == kControl && (value & kRequest) != 0 && request_ != nullptr) request_(context_);
  }

 private:
  Request request_ = nullptr;
  void *context_ = nullptr;
};

}  // namespace sim
