// The register block as Unicorn's MMIO region: every access reaches the
// device model owning its 4 KiB page, in the order the trapped native board
// uses (prepare a read, access the register memory, then act on it).
#pragma once

#include "SfrDevice.h"

#include <unicorn/unicorn.h>

namespace emu {

class RegisterBus {
 public:
  // `page` is a register page's address; unattached pages are plain memory.
  void Attach(std::uint32_t page, sim::SfrDevice *device);
  uc_err Map(uc_engine *uc);

 private:
  static std::uint64_t Read(uc_engine *, std::uint64_t offset, unsigned size, void *self);
  static void Write(uc_engine *, std::uint64_t offset, unsigned size, std::uint64_t value, void *self);
  sim::SfrDevice *DeviceAt(std::uint64_t offset) const;

  static constexpr unsigned kPages = 16;
  sim::SfrDevice *devices_[kPages] = {};
};

}  // namespace emu
