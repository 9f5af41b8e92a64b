#include "UartModel.h"

#include "ChipMemory.h"

namespace sim {

namespace {

// UART1 as the chip describes it, written down here rather than taken from
// the register header the firmware uses.
constexpr std::uint32_t kUart1 = 0x0040D800;
constexpr std::uint32_t kThr = kUart1 + 0;  // transmit holding register
constexpr std::uint32_t kLcr = kUart1 + 3;  // line control
constexpr std::uint32_t kLsr = kUart1 + 5;  // line status
constexpr std::uint8_t kDivisorLatch = 0x80;      // line control: DLL/DLM in place of THR/IER
constexpr std::uint8_t kHoldingEmpty = 0x20;      // line status: the transmit FIFO is empty
constexpr std::uint8_t kTransmitterEmpty = 0x40;  // line status: the shifter is empty too

}  // namespace

void UartModel::BeforeRead(std::uint32_t address)
{
  if (address != kLsr) return;
  ++statusReads_;
  if (busyReads_ != 0) {
    --busyReads_;
    *ChipBytes(kLsr) = 0;
  } else {
    *ChipBytes(kLsr) = kHoldingEmpty | kTransmitterEmpty;
  }
}

void UartModel::AfterWrite(std::uint32_t address)
{
  const std::uint8_t value = *ChipBytes(address);
  log_.Add(address, value);
  const bool divisorLatch = (*ChipBytes(kLcr) & kDivisorLatch) != 0;
  if (address != kThr || divisorLatch) return;
  busyReads_ = kBusyReads;
  if (sink_ != nullptr) sink_(value, context_);
}

}  // namespace sim
