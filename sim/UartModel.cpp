#include "UartModel.h"

#include "ChipMemory.h"
#include "ZM740SFR.h"

namespace sim {

namespace {

constexpr std::uint32_t kThr = BA_UART1 + 0;
constexpr std::uint32_t kLcr = BA_UART1 + 3;
constexpr std::uint32_t kLsr = BA_UART1 + 5;
constexpr std::uint8_t kTransmitterIdle = 0x60;  // holding register and shifter empty

}  // namespace

void UartModel::BeforeRead(std::uint32_t address)
{
  if (address == kLsr) *ChipBytes(kLsr) = kTransmitterIdle;
}

void UartModel::AfterWrite(std::uint32_t address)
{
  const std::uint8_t value = *ChipBytes(address);
  log_.Add(address, value);
  const bool divisorLatch = (*ChipBytes(kLcr) & RB_LCR_DLAB) != 0;
  if (address == kThr && !divisorLatch && sink_ != nullptr) sink_(value, context_);
}

}  // namespace sim
