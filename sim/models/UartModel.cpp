#include "UartModel.h"

#include "ChipMemory.h"

namespace sim {

namespace {

// UART1 as the chip describes it, written down here rather than taken from
// the register header the firmware uses.
constexpr std::uint32_t kUart1 = 0x0040D800;
constexpr std::uint32_t kThr = kUart1 + 0;  // transmit holding register
constexpr std::uint32_t kRbr = kUart1 + 0;  // receive buffer register, read
constexpr std::uint32_t kDll = kUart1 + 0;  // divisor latch, low byte (latch open)
constexpr std::uint32_t kDlm = kUart1 + 1;  // divisor latch, high byte (latch open)
constexpr std::uint32_t kIer = kUart1 + 1;  // interrupt enable (latch closed)
constexpr std::uint32_t kLcr = kUart1 + 3;  // line control
constexpr std::uint32_t kLsr = kUart1 + 5;  // line status
constexpr std::uint8_t kWordLength = 0x03;  // line control: data bits less 5
constexpr std::uint8_t kLongStop = 0x04;  // line control: 2 stop bits (1.5 with 5 data bits)
constexpr std::uint8_t kParity = 0x08;  // line control: a parity bit
constexpr std::uint8_t kDivisorLatch = 0x80;  // line control: DLL/DLM in place of THR/IER
constexpr std::uint8_t kDataReady = 0x01;  // line status: a received byte waits
constexpr std::uint8_t kHoldingEmpty = 0x20;  // line status: the transmit FIFO is empty
constexpr std::uint8_t kTransmitterEmpty = 0x40;  // line status: the shifter is empty too
constexpr std::uint64_t kNsPerSecond = 1000000000;

// Half bits, for the 1.5 stop bits of a 5-bit character.
std::uint64_t HalfBitsPerCharacter(std::uint8_t lineControl)
{
  const std::uint64_t dataBits = 5 + (lineControl & kWordLength);
  const std::uint64_t parityBits = (lineControl & kParity) != 0 ? 1 : 0;
  std::uint64_t stopHalves = 2;
  if ((lineControl & kLongStop) != 0) stopHalves = dataBits == 5 ? 3 : 4;
  return 2 * (1 + dataBits + parityBits) + stopHalves;
}

}  // namespace

std::uint64_t UartModel::CharacterNs() const
{
  if (divisor_ == 0) return kNever;
  const std::uint64_t clocks = HalfBitsPerCharacter(*ChipBytes(kLcr)) * (kClocksPerBit / 2) * divisor_;
  return clocks * kNsPerSecond / kSystemClockHz;
}

void UartModel::Reset()
{
  divisor_ = 0;
  interruptEnable_ = 0;
  lineFreeAt_ = 0;
  std::lock_guard<std::mutex> lock(receivedMutex_);
  received_.clear();
}

bool UartModel::Busy() const
{
  const bool carrying = Now() < lineFreeAt_;  // a look at the clock either way
  return carrying || withheld_;
}

void UartModel::Receive(const std::string &bytes)
{
  std::lock_guard<std::mutex> lock(receivedMutex_);
  received_.insert(received_.end(), bytes.begin(), bytes.end());
}

void UartModel::BeforeRead(std::uint32_t address)
{
  const bool divisorLatch = (*ChipBytes(kLcr) & kDivisorLatch) != 0;
  // The latch and the registers it stands in for share their addresses.
  if (address == kDll || address == kDlm) {
    if (divisorLatch) {
      *ChipBytes(address) = static_cast<std::uint8_t>(address == kDll ? divisor_ : divisor_ >> 8);
      return;
    }
    if (address == kIer) *ChipBytes(kIer) = interruptEnable_;
  }
  if (address == kRbr && !divisorLatch) {
    std::lock_guard<std::mutex> lock(receivedMutex_);
    if (!received_.empty()) {
      *ChipBytes(kRbr) = received_.front();
      received_.pop_front();
    }
    return;
  }
  if (address != kLsr) return;
  ++statusReads_;
  std::uint8_t status = Busy() ? 0 : kHoldingEmpty | kTransmitterEmpty;
  std::lock_guard<std::mutex> lock(receivedMutex_);
  if (!received_.empty()) status |= kDataReady;
  *ChipBytes(kLsr) = status;
}

void UartModel::AfterWrite(std::uint32_t address)
{
  const std::uint8_t value = *ChipBytes(address);
  log_.Add(address, value);
  const bool divisorLatch = (*ChipBytes(kLcr) & kDivisorLatch) != 0;
  if (divisorLatch && (address == kDll || address == kDlm)) {
    if (address == kDll)
      divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
    else
      divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | value << 8);
    return;
  }
  if (divisorLatch) return;
  if (address == kIer) interruptEnable_ = value;
  if (address != kThr) return;
  // A byte written while one is on the line follows it.
  const std::uint64_t now = Now();
  const std::uint64_t start = lineFreeAt_ > now ? lineFreeAt_ : now;
  const std::uint64_t length = CharacterNs();
  lineFreeAt_ = start == kNever || length == kNever ? kNever : start + length;
  if (sink_ != nullptr) sink_(value, context_);
}

}  // namespace sim
