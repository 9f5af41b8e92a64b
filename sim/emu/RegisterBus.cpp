#include "RegisterBus.h"

#include "ChipMap.h"
#include "ChipMemory.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

constexpr std::uint32_t kPageSize = kRegisterSize / 16;

// The bytes of an access that lie in the block and fit the value.
std::size_t Within(std::uint64_t offset, unsigned size, std::size_t valueSize)
{
  return std::min<std::size_t>({size, valueSize, static_cast<std::size_t>(kRegisterSize - offset)});
}

}  // namespace

void RegisterBus::Attach(std::uint32_t page, sim::SfrDevice *device)
{
  devices_[(page - kRegisterBase) / kPageSize] = device;
}

uc_err RegisterBus::Map(uc_engine *uc)
{
  return uc_mmio_map(uc, kRegisterBase, kRegisterSize, Read, this, Write, this);
}

sim::SfrDevice *RegisterBus::DeviceAt(std::uint64_t offset) const
{
  return devices_[offset / kPageSize];
}

// The models keep register contents in the host mapping of the block
// (sim/models/ChipMemory), where the native board's trap lets them be.
std::uint64_t RegisterBus::Read(uc_engine *, std::uint64_t offset, unsigned size, void *self)
{
  const auto address = static_cast<std::uint32_t>(kRegisterBase + offset);
  sim::SfrDevice *device = static_cast<RegisterBus *>(self)->DeviceAt(offset);
  if (device != nullptr) device->BeforeRead(address);
  std::uint64_t value = 0;  // Unicorn asks for at most 8 bytes; host and chip are both little-endian
  std::memcpy(&value, const_cast<std::uint8_t *>(sim::ChipBytes(address)), Within(offset, size, sizeof value));
  if (device != nullptr) device->AfterRead(address);
  return value;
}

void RegisterBus::Write(uc_engine *, std::uint64_t offset, unsigned size, std::uint64_t value, void *self)
{
  const auto address = static_cast<std::uint32_t>(kRegisterBase + offset);
  std::memcpy(const_cast<std::uint8_t *>(sim::ChipBytes(address)), &value, Within(offset, size, sizeof value));
  sim::SfrDevice *device = static_cast<RegisterBus *>(self)->DeviceAt(offset);
  if (device != nullptr) device->AfterWrite(address);
}

}  // namespace emu
