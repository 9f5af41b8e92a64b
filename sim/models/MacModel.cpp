#include "MacModel.h"

#include "InterruptSignals.h"
#include "ChipMemory.h"
#include "ZM740SFR.h"

#include <atomic>
#include <cstring>

namespace sim {

namespace {

// The MAC as the chip describes it, written down here on purpose rather than
// taken from the driver: a bit the driver gets wrong must not be agreed by the model.
constexpr std::uint32_t kRegister = 0x00406000;  // the MAC's register block
// Register offsets
constexpr std::uint32_t kIntStatus = 0x00;
constexpr std::uint32_t kIntEnable = 0x04;
constexpr std::uint32_t kTxPoll = 0x18;
constexpr std::uint32_t kTxRing = 0x20;
constexpr std::uint32_t kRxRing = 0x24;
constexpr std::uint32_t kMacControl = 0x88;
constexpr std::uint32_t kPhyControl = 0x90;
// Interrupt status bits
constexpr std::uint32_t kIntRxDone = 1u << 0;
constexpr std::uint32_t kIntTxDone = 1u << 4;
constexpr std::uint32_t kIntPhyChange = 1u << 9;
// MAC control bits
constexpr std::uint32_t kTxDmaEnable = 1u << 0;
constexpr std::uint32_t kRxEnable = 1u << 1;
constexpr std::uint32_t kMacReset = 1u << 2;
// PHY management: bits 21-25 register, 16-20 address, 26 read busy, 0-15 data
constexpr std::uint32_t kPhyRead = 1u << 26;
constexpr unsigned kPhyRegShift = 21;
constexpr unsigned kPhyAddrShift = 16;
constexpr std::uint32_t kPhyRegMask = 0x1F;
// Descriptors: four words (status, control, buffer, next)
constexpr std::uint32_t kDescStatus = 0;
constexpr std::uint32_t kDescControl = 4;
constexpr std::uint32_t kDescBuffer = 8;
constexpr std::uint32_t kDescNext = 12;
constexpr std::uint32_t kDescSize = 16;
constexpr std::uint32_t kDescLengthMask = 0x7FF;  // bits 0-10
constexpr std::uint32_t kOwnedByMac = 1u << 31;  // status, both rings
constexpr std::uint32_t kTxIrq = 1u << 30;  // transmit control
constexpr std::uint32_t kRxFirst = 1u << 29;  // receive status
constexpr std::uint32_t kRxLast = 1u << 28;

bool InRam(std::uint32_t address, std::uint32_t length)
{
  return address >= BA_RAM && length <= SZ_RAM && address - BA_RAM <= SZ_RAM - length;
}

std::uint32_t LoadWord(std::uint32_t address)
{
  std::atomic_thread_fence(std::memory_order_acquire);
  return *ChipWord(address);
}

void StoreWord(std::uint32_t address, std::uint32_t value)
{
  std::atomic_thread_fence(std::memory_order_release);
  *ChipWord(address) = value;
}

}  // namespace

bool MacModel::Receive(const std::uint8_t *frame, std::size_t length, std::uint32_t statusBits)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  ++framesArrived_;
  if (length > kReceiveFifoBytes - fifoBytes_) {
    ++framesLost_;
    return false;
  }
  fifo_.push_back({std::vector<std::uint8_t>(frame, frame + length), statusBits});
  fifoBytes_ += length;
  if (kick_ != nullptr) {
    // A DMA engine of its own takes the frame the moment a descriptor is
    // free, as the chip's does, rather than when its thread next gets a core.
    ReceiveSegments();
    RaiseIfHigh();
    kick_(kickContext_);
  }
  return true;
}

void MacModel::SetPhy(bool link, std::uint16_t control)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  ChangePhyLocked(link, control);
}

void MacModel::SetPhyAfterRead(std::uint32_t offset, bool link, std::uint16_t control)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  pendingPhy_ = {true, offset, link, control};
}

void MacModel::ChangePhyLocked(bool link, std::uint16_t control)
{
  phy_.control = control;
  phy_.status = link ? (PhyModel::kStatusAbilities | PhyModel::kStatusLink) : PhyModel::kStatusAbilities;
  status_ |= kIntPhyChange;
  RaiseIfHigh();
}

void MacModel::WithholdPhyAnswer(bool withheld)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  phy_.answerWithheld = withheld;
}

void MacModel::RaiseOtherEvents(std::uint32_t bits)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  status_ |= bits & ~(kIntRxDone | kIntTxDone | kIntPhyChange);
  RaiseIfHigh();
}

bool MacModel::Service()
{
  std::vector<std::uint8_t> frame;
  bool sent = false;
  bool waiting = false;
  {
    InterruptsHeld held;
    std::lock_guard<std::mutex> lock(mutex_);
    sent = TransmitOne(frame);
    ReceiveSegments();
    waiting = !fifo_.empty() || (txDemand_ && phy_.LinkUp());
    RaiseIfHigh();
  }
  if (sent && out_ != nullptr) out_(frame.data(), frame.size(), outContext_);
  return waiting;
}

bool MacModel::LineHigh()
{
  std::lock_guard<std::mutex> lock(mutex_);
  return LineHighLocked();
}

std::size_t MacModel::FramesWaiting()
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  return fifo_.size();
}

std::size_t MacModel::BytesWaiting()
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  return fifoBytes_;
}

void MacModel::DiscardWaiting()
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  fifo_.clear();
  fifoBytes_ = 0;
  rxOffset_ = 0;
}

bool MacModel::TransmitOne(std::vector<std::uint8_t> &frame)
{
  // No link, nothing to send on: the frame waits in its descriptor.
  if (!txDemand_ || (control_ & kTxDmaEnable) == 0 || !phy_.LinkUp()) return false;
  const std::uint32_t descriptor = txNext_;
  if (!InRam(descriptor, kDescSize) || (LoadWord(descriptor + kDescStatus) & kOwnedByMac) == 0) {
    txDemand_ = false;  // the ring is empty: wait for the next poll demand
    return false;
  }
  const std::uint32_t control = LoadWord(descriptor + kDescControl);
  const std::uint32_t buffer = LoadWord(descriptor + kDescBuffer);
  const std::uint32_t length = control & kDescLengthMask;
  const bool readable = InRam(buffer, length);
  if (readable) {
    frame.resize(length);
    std::memcpy(frame.data(), const_cast<const std::uint8_t *>(ChipBytes(buffer)), length);
  }
  StoreWord(descriptor + kDescStatus, 0);
  if (control & kTxIrq) status_ |= kIntTxDone;
  txNext_ = LoadWord(descriptor + kDescNext);
  return readable;
}

void MacModel::ReceiveSegments()
{
  while (!fifo_.empty() && (control_ & kRxEnable) != 0 && InRam(rxNext_, kDescSize)) {
    const std::uint32_t descriptor = rxNext_;
    if ((LoadWord(descriptor + kDescStatus) & kOwnedByMac) == 0) return;  // software still holds it
    const Incoming &incoming = fifo_.front();
    const std::uint32_t room = LoadWord(descriptor + kDescControl) & kDescLengthMask;
    const std::uint32_t buffer = LoadWord(descriptor + kDescBuffer);
    const auto total = static_cast<std::uint32_t>(incoming.data.size());
    const std::uint32_t part = std::min(room, total - rxOffset_);
    if (room == 0 || !InRam(buffer, part)) return;  // a ring the DMA cannot use stalls reception
    std::memcpy(const_cast<std::uint8_t *>(ChipBytes(buffer)), incoming.data.data() + rxOffset_, part);
    const bool first = rxOffset_ == 0;
    rxOffset_ += part;
    const bool last = rxOffset_ == total;
    StoreWord(descriptor + kDescStatus,
              (first ? kRxFirst : 0) | (last ? kRxLast : 0) | incoming.statusBits | (total & kDescLengthMask));
    status_ |= kIntRxDone;
    rxNext_ = LoadWord(descriptor + kDescNext);
    if (last) {
      fifoBytes_ -= total;
      fifo_.pop_front();
      rxOffset_ = 0;
    }
  }
}

void MacModel::Reset()
{
  status_ = 0;
  control_ = 0;
  txDemand_ = false;
  txNext_ = txRing_;
  rxOffset_ = 0;
}

void MacModel::RaiseIfHigh()
{
  if (LineHighLocked() && raise_ != nullptr) raise_(raiseContext_);
}

void MacModel::BeforeRead(std::uint32_t address)
{
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t word = address & ~3u;
  if (word == kRegister + kIntStatus) *ChipWord(word) = status_;
  if (word == kRegister + kPhyControl && (*ChipWord(word) & kPhyRead) != 0) {
    if (phy_.answerWithheld) {
      ++phyReadsWithheld_;
    } else if (phyBusyReads_ > 0) {
      --phyBusyReads_;  // the management frame is still on the bus
    } else {
      *ChipWord(word) = (*ChipWord(word) & ~(kPhyRead | 0xFFFFu)) | phyData_;
    }
  }
}

void MacModel::AfterRead(std::uint32_t address)
{
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t word = address & ~3u;
  if (word == kRegister + kIntStatus) status_ &= ~*ChipWord(word);  // reading acknowledges
  if (pendingPhy_.armed && word == kRegister + pendingPhy_.offset) {
    pendingPhy_.armed = false;
    ChangePhyLocked(pendingPhy_.link, pendingPhy_.control);
  }
}

void MacModel::AfterWrite(std::uint32_t address)
{
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t word = address & ~3u;
  const std::uint32_t value = *ChipWord(word);
  log_.Add(word, value);
  switch (word - kRegister) {
    case kIntEnable:
      enable_ = value;
      break;
    case kTxPoll:
      txDemand_ = true;
      if (kick_ != nullptr) kick_(kickContext_);
      break;
    case kTxRing:
      txRing_ = txNext_ = value;
      break;
    case kRxRing:
      rxNext_ = value;
      break;
    case kMacControl:
      if (value & kMacReset) {
        Reset();
        *ChipWord(word) = 0;  // the reset bit clears itself
        break;
      }
      if ((control_ & kTxDmaEnable) != 0 && (value & kTxDmaEnable) == 0) {
        txNext_ = txRing_;
        ++transmitStops_;
      }
      control_ = value;
      break;
    case kPhyControl:
      if (value & kPhyRead) {
        phyData_ = phy_.Read((value >> kPhyAddrShift) & kPhyRegMask, (value >> kPhyRegShift) & kPhyRegMask);
        phyBusyReads_ = 1;
      }
      break;
    default:
      break;
  }
  RaiseIfHigh();
}

}  // namespace sim
