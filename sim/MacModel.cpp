#include "MacModel.h"

#include "BoardSignals.h"
#include "ChipMemory.h"
#include "EthctlRegs.h"
#include "ethctl.h"

#include <atomic>
#include <cstring>

namespace sim {

namespace {

constexpr std::uint32_t kRxEnable = 0x00000002;
constexpr std::uint32_t kPhyRegMask = 0x1F;
constexpr std::uint32_t kRegister = BA_ETH;

// Compares by subtraction because a sum could wrap: address 0xFFFFFFF8 plus length 0x10 would come
// out as 8.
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
  // Earlier writes, such as the frame bytes, are ordered before this store, so a status word that
  // returns a descriptor does not overtake its data.
  std::atomic_thread_fence(std::memory_order_release);
  *ChipWord(address) = value;
}

}  // namespace

bool MacModel::Receive(const std::uint8_t *frame, std::size_t length, std::uint32_t statusBits)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  ++framesArrived_;
  if (fifo_.size() == kReceiveFifoFrames) {
    ++framesLost_;
    return false;
  }
  fifo_.push_back({std::vector<std::uint8_t>(frame, frame + length), statusBits});
  if (kick_ != nullptr) kick_(kickContext_);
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
  // There is one slot: a second call before the read replaces the first change.
  pendingPhy_ = {true, offset, link, control};
}

void MacModel::ChangePhyLocked(bool link, std::uint16_t control)
{
  phy_.control = control;
  phy_.status = link ? (PhyModel::kStatusAbilities | PhyModel::kStatusLink) : PhyModel::kStatusAbilities;
  status_ |= RB_ETH_INT_PHY_CHG;
  RaiseIfHigh();
}

void MacModel::RaiseOtherEvents(std::uint32_t bits)
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  status_ |= bits & ~(RB_ETH_INT_RX_DONE | RB_ETH_INT_TX_DONE | RB_ETH_INT_PHY_CHG);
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
    // A transmit demand survives a sent frame, so the next call tries the following descriptor; it
    // ends when TransmitOne finds one not owned by the MAC.
    waiting = !fifo_.empty() || txDemand_;
    RaiseIfHigh();
  }
  // Called with the lock released and signals restored, so the sink may call back into the model,
  // for instance Receive, without deadlock.
  if (sent && out_ != nullptr) out_(frame.data(), frame.size(), outContext_);
  return waiting;
}

bool MacModel::LineHigh()
{
  // OnIrq calls this with the Ethernet signal already blocked, so signals are not masked again
  // here.
  std::lock_guard<std::mutex> lock(mutex_);
  return LineHighLocked();
}

std::size_t MacModel::FramesWaiting()
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  return fifo_.size();
}

void MacModel::DiscardWaiting()
{
  InterruptsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  fifo_.clear();
  rxOffset_ = 0;
}

bool MacModel::TransmitOne(std::vector<std::uint8_t> &frame)
{
  if (!txDemand_ || (control_ & RB_ETH_TXDMA_EN) == 0) return false;
  const std::uint32_t descriptor = txNext_;
  if (!InRam(descriptor, ETHCTL_DES_SIZE) || (LoadWord(descriptor + ETHCTL_DES_STATUS) & TXD_OWN) == 0) {
    txDemand_ = false;  // the ring is empty: wait for the next poll demand
    return false;
  }
  const std::uint32_t control = LoadWord(descriptor + ETHCTL_DES_CONTROL);
  const std::uint32_t buffer = LoadWord(descriptor + ETHCTL_DES_BUFFER);
  const std::uint32_t length = control & ETHCTL_LEN_MASK;
  const bool readable = InRam(buffer, length);
  if (readable) {
    frame.resize(length);
    std::memcpy(frame.data(), const_cast<const std::uint8_t *>(ChipBytes(buffer)), length);
  }
  StoreWord(descriptor + ETHCTL_DES_STATUS, 0);
  if (control & TXD_IRQ) status_ |= RB_ETH_INT_TX_DONE;
  txNext_ = LoadWord(descriptor + ETHCTL_DES_NEXT);
  return readable && (phy_.status & PhyModel::kStatusLink) != 0;
}

void MacModel::ReceiveSegments()
{
  while (!fifo_.empty() && (control_ & kRxEnable) != 0 && InRam(rxNext_, ETHCTL_DES_SIZE)) {
    const std::uint32_t descriptor = rxNext_;
    if ((LoadWord(descriptor + ETHCTL_DES_STATUS) & RXD_OWN) == 0) return;  // software still holds it
    const Incoming &incoming = fifo_.front();
    const std::uint32_t room = LoadWord(descriptor + ETHCTL_DES_CONTROL) & ETHCTL_LEN_MASK;
    const std::uint32_t buffer = LoadWord(descriptor + ETHCTL_DES_BUFFER);
    const auto total = static_cast<std::uint32_t>(incoming.data.size());
    const std::uint32_t part = std::min(room, total - rxOffset_);
    if (room == 0 || !InRam(buffer, part)) return;  // a ring the DMA cannot use stalls reception
    std::memcpy(const_cast<std::uint8_t *>(ChipBytes(buffer)), incoming.data.data() + rxOffset_, part);
    const bool first = rxOffset_ == 0;
    rxOffset_ += part;
    const bool last = rxOffset_ == total;
    StoreWord(descriptor + ETHCTL_DES_STATUS, (first ? RXD_FIRST : 0) | (last ? RXD_LAST : 0) | incoming.statusBits |
                                                  (total & ETHCTL_LEN_MASK));
    status_ |= RB_ETH_INT_RX_DONE;
    rxNext_ = LoadWord(descriptor + ETHCTL_DES_NEXT);
    if (last) {
      fifo_.pop_front();
      rxOffset_ = 0;
    }
  }
}

// Queued frames stay, so one that was partly delivered starts again from its first byte.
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
  if (word == kRegister + ETH_INT_STATUS) *ChipWord(word) = status_;
  if (word == kRegister + ETH_PHY_CTRL && (*ChipWord(word) & RB_ETH_PHY_READ) != 0) {
    if (phyBusyReads_ > 0) {
      --phyBusyReads_;  // the management frame is still on the bus
    } else {
      *ChipWord(word) = (*ChipWord(word) & ~(RB_ETH_PHY_READ | 0xFFFFu)) | phyData_;
    }
  }
}

void MacModel::AfterRead(std::uint32_t address)
{
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t word = address & ~3u;
  if (word == kRegister + ETH_INT_STATUS) status_ &= ~*ChipWord(word);  // reading acknowledges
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
  case ETH_INT_ENABLE:
    enable_ = value;
    break;
  case ETH_TX_POLL:
    txDemand_ = true;
    if (kick_ != nullptr) kick_(kickContext_);
    break;
  case ETH_TX_RING:
    txRing_ = txNext_ = value;
    break;
  case ETH_RX_RING:
    rxNext_ = value;
    break;
  case ETH_MAC_CTRL:
    if (value & RB_ETH_RESET) {
      Reset();
      *ChipWord(word) = 0;  // the reset bit clears itself
      break;
    }
    if ((control_ & RB_ETH_TXDMA_EN) != 0 && (value & RB_ETH_TXDMA_EN) == 0) {
      txNext_ = txRing_;
      ++transmitStops_;
    }
    control_ = value;
    break;
  case ETH_PHY_CTRL:
    if (value & RB_ETH_PHY_READ) {
      phyData_ = phy_.Read((value >> ETH_PHY_ADDR_SHIFT) & kPhyRegMask, (value >> ETH_PHY_REG_SHIFT) & kPhyRegMask);
      phyBusyReads_ = 1;
    }
    break;
  default:
    break;
  }
  RaiseIfHigh();
}

}  // namespace sim
