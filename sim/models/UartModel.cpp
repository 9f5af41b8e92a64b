#include "UartModel.h"

#include "ChipMemory.h"

namespace sim {

namespace {

// UART1 as the chip describes it, written down here rather than taken from
// the register header the firmware uses.
constexpr std::uint32_t kUart1 = 0x0040D800;
constexpr std::uint32_t kThr = kUart1 + 0;  // transmit holding register
constexpr std::uint32_t kRbr = kUart1 + 0;  // receive buffer register, read
constexpr std::uint32_t kLcr = kUart1 + 3;  // line control
constexpr std::uint32_t kLsr = kUart1 + 5;  // line status
constexpr std::uint8_t kDivisorLatch = 0x80;  // line control: DLL/DLM in place of THR/IER
constexpr std::uint8_t kDataReady = 0x01;  // line status: a received byte waits
constexpr std::uint8_t kHoldingEmpty = 0x20;  // line status: the transmit FIFO is empty
constexpr std::uint8_t kTransmitterEmpty = 0x40;  // line status: the shifter is empty too

}  // namespace

void UartModel::Receive(const std::string &bytes)
{
  std::lock_guard<std::mutex> lock(receivedMutex_);
  received_.insert(received_.end(), bytes.begin(), bytes.end());
}

void UartModel::BeforeRead(std::uint32_t address)
{
  if (address == kRbr && (*ChipBytes(kLcr) & kDivisorLatch) == 0) {
    std::lock_guard<std::mutex> lock(receivedMutex_);
    if (!received_.empty()) {
      *ChipBytes(kRbr) = received_.front();
      received_.pop_front();
    }
    return;
  }
  if (address != kLsr) return;
  ++statusReads_;
  std::uint8_t status = 0;
  if (busyReads_ != 0)
    --busyReads_;
  else
    status = kHoldingEmpty | kTransmitterEmpty;
  std::lock_guard<std::mutex> lock(receivedMutex_);
  if (!received_.empty()) status |= kDataReady;
  *ChipBytes(kLsr) = status;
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
