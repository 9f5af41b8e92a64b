#include "BoardBus.h"

namespace emu {

namespace {

constexpr std::uint32_t kPageBytes = 0x1000;
constexpr unsigned kWordBytes = 4;

std::uint64_t Read(uc_engine *, std::uint64_t offset, unsigned size, void *device)
{
  if (size != kWordBytes || offset % kWordBytes != 0) return 0;
  return static_cast<sim::BusDevice *>(device)->Read(static_cast<std::uint32_t>(offset));
}

void Write(uc_engine *, std::uint64_t offset, unsigned size, std::uint64_t value, void *device)
{
  if (size != kWordBytes || offset % kWordBytes != 0) return;
  static_cast<sim::BusDevice *>(device)->Write(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value));
}

}  // namespace

uc_err MapBoardBus(uc_engine *uc, sim::DeviceModels &models)
{
  for (const sim::BusPage &page : models.BusPages()) {
    const uc_err err = uc_mmio_map(uc, page.address, kPageBytes, Read, page.device, Write, page.device);
    if (err != UC_ERR_OK) return err;
  }
  return UC_ERR_OK;
}

}  // namespace emu
