// The Ethernet MAC as its driver sees it: registers with the chip's side
// effects, DMA over the descriptor rings in chip RAM, a latched interrupt
// status gated by the enable mask, and the PHY behind the management register.
#pragma once

#include "PhyModel.h"
#include "RegisterLog.h"
#include "SfrDevice.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace sim {

class MacModel final : public SfrDevice {
 public:
  using FrameOut = void (*)(const std::uint8_t *frame, std::size_t length, void *context);
  using IrqRaise = void (*)(void *context);

  explicit MacModel(RegisterLog &log) : log_(log) {}

  // Both set before the firmware runs. The frame sink runs in Service's
  // thread; the interrupt request may come from any context.
  void SetFrameOut(FrameOut out, void *context)
  {
    out_ = out;
    outContext_ = context;
  }
  void SetIrq(IrqRaise raise, void *context)
  {
    raise_ = raise;
    raiseContext_ = context;
  }
  // Wakes whatever runs Service: a poll demand or a frame arrived. Must be
  // async-signal-safe.
  void SetKick(IrqRaise kick, void *context)
  {
    kick_ = kick;
    kickContext_ = context;
  }

  // A frame arriving from the wire; `statusBits` adds receive error flags.
  // False when the frame does not fit in what the receive FIFO has left: it is lost.
  bool Receive(const std::uint8_t *frame, std::size_t length, std::uint32_t statusBits = 0);
  // MAC events the driver enables but leaves alone (bits 1, 5, 7, 8).
  void RaiseOtherEvents(std::uint32_t bits);
  // Link change at the PHY: the registers and the PHY-change interrupt.
  void SetPhy(bool link, std::uint16_t control);
  // The same change, made the moment the driver has next read the MAC
  // register at `offset`: the interrupt then falls exactly between that read
  // and whatever the driver does with the value.
  void SetPhyAfterRead(std::uint32_t offset, bool link, std::uint16_t control);
  // While `withheld`, the PHY does not answer: a management read started
  // then or still under way stays busy (RB_ETH_PHY_READ reads 1) until released.
  void WithholdPhyAnswer(bool withheld);
  // Reads of the management register found busy because the PHY withheld its answer.
  std::uint32_t PhyReadsWithheld() const { return phyReadsWithheld_.load(); }
  // One step of DMA work: at most one transmit frame, then as many receive
  // segments as owned descriptors take. True while work remains. Without a
  // link the transmitter takes no frame: the descriptors stay the DMA's and
  // the poll demand stands until the link is back.
  bool Service();
  bool LineHigh();
  std::size_t FramesWaiting();
  // Bytes of the frames in the receive FIFO; a frame counts whole until its
  // last segment has gone to a descriptor.
  std::size_t BytesWaiting();
  // Empties the receive FIFO (frames that would outlive a test).
  void DiscardWaiting();
  // Times software stopped the transmit DMA (a ring reset) since start.
  std::uint32_t TransmitStops() const { return transmitStops_.load(); }
  // Frames taken from the wire, and those lost because the FIFO was full.
  std::uint32_t FramesArrived() const { return framesArrived_.load(); }
  std::uint32_t FramesLost() const { return framesLost_.load(); }

  void BeforeRead(std::uint32_t address) override;
  void AfterRead(std::uint32_t address) override;
  void AfterWrite(std::uint32_t address) override;

  // The MAC's receive FIFO holds frame bytes, not frames: a burst longer than
  // this, arriving while software holds the descriptor, loses frames.
  static constexpr std::size_t kReceiveFifoBytes = 4096;

 private:
  struct Incoming {
    std::vector<std::uint8_t> data;
    std::uint32_t statusBits;
  };

  bool TransmitOne(std::vector<std::uint8_t> &frame);
  void ReceiveSegments();
  void Reset();
  void RaiseIfHigh();
  bool LineHighLocked() const { return (status_ & enable_) != 0; }
  void ChangePhyLocked(bool link, std::uint16_t control);

  struct PendingPhyChange {
    bool armed;
    std::uint32_t offset;
    bool link;
    std::uint16_t control;
  };

  RegisterLog &log_;
  std::mutex mutex_;
  FrameOut out_ = nullptr;
  void *outContext_ = nullptr;
  IrqRaise raise_ = nullptr;
  void *raiseContext_ = nullptr;
  IrqRaise kick_ = nullptr;
  void *kickContext_ = nullptr;

  PhyModel phy_;
  std::uint32_t status_ = 0;
  std::uint32_t enable_ = 0;
  std::uint32_t control_ = 0;
  std::uint32_t txRing_ = 0;
  std::uint32_t txNext_ = 0;
  bool txDemand_ = false;
  std::uint32_t rxNext_ = 0;
  std::uint32_t rxOffset_ = 0;
  std::size_t fifoBytes_ = 0;
  std::atomic<std::uint32_t> transmitStops_{0};
  std::atomic<std::uint32_t> framesArrived_{0};
  std::atomic<std::uint32_t> framesLost_{0};
  std::atomic<std::uint32_t> phyReadsWithheld_{0};
  int phyBusyReads_ = 0;
  std::uint16_t phyData_ = 0;
  PendingPhyChange pendingPhy_ = {};
  std::deque<Incoming> fifo_;
};

}  // namespace sim
