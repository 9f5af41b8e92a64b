// A window of device pages as Unicorn's MMIO region (the chip's register
// block, the board's window on the external bus): every access reaches the
// device model owning its 4 KiB page, in the order the trapped native board
// uses (prepare a read, access the register memory, then act on it).
#pragma once

#include "SfrDevice.h"

#include <cstdint>
#include <unicorn/unicorn.h>

namespace emu {

class RegisterBus {
 public:
  static constexpr std::uint32_t kPageSize = 0x1000;
  static constexpr unsigned kPages = 16;
  static constexpr std::uint32_t kWindowSize = kPageSize * kPages;

  explicit RegisterBus(std::uint32_t base) : base_(base) {}
  bool Covers(std::uint32_t address) const { return address - base_ < kWindowSize; }
  // `page` is a page's address in the window; unattached pages are plain memory.
  void Attach(std::uint32_t page, sim::SfrDevice *device);
  uc_err Map(uc_engine *uc);

 private:
  static std::uint64_t Read(uc_engine *, std::uint64_t offset, unsigned size, void *self);
  static void Write(uc_engine *, std::uint64_t offset, unsigned size, std::uint64_t value, void *self);
  sim::SfrDevice *DeviceAt(std::uint64_t offset) const;

  std::uint32_t base_;
  sim::SfrDevice *devices_[kPages] = {};
};

}  // namespace emu
