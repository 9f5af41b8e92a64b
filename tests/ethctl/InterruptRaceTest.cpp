// The interrupt against the main loop: the MAC model completes transmissions
// and delivers frames after random delays, and the PHY changes at random
// moments, so the interrupt falls at random points of transmission (the copy
// into one buffer while the other is on the wire), of the receive queue and
// of the polling of the global bits. The main loop stalls now and then while
// the peer goes on sending, so the queue fills up and drops frames, counted.
// Nothing else may be lost, doubled or stuck.
#include "DriverFixture.h"

#include "InterruptSignals.h"
#include "EthernetIrq.h"
#include "MacDma.h"
#include "TickTimer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr std::uint32_t kFramesOut = 1500;
constexpr std::uint32_t kFramesIn = 1500;
constexpr std::uint32_t kPhyChanges = 150;
constexpr unsigned kDmaJitterUs = 40;
constexpr std::size_t kFrameBytes = 60;
constexpr unsigned kStallEvery = 16;  // main-loop passes, on average
constexpr unsigned kLongestStallUs = 400;
// The peer outruns the stalling main loop by design: 319-547 of 1500 dropped
// over 1350 runs, idle and under a busy loop per core (a queue of one slot
// drops hardly more). Past half, the queue has stopped taking frames.
constexpr std::uint32_t kMostDropped = kFramesIn / 2;

struct PhySetting {
  bool link;
  std::uint16_t control;
  UINT8 code;
};

// The link stays up: a MAC without link holds what it is handed, which is no race.
constexpr PhySetting kSettings[] = {{true, 0x2100, PHY_STAT_100_FULL},
                                    {true, 0x0000, PHY_STAT_10_HALF},
                                    {true, 0x2000, PHY_STAT_100_HALF},
                                    {true, 0x0100, PHY_STAT_10_FULL}};

std::uint32_t SequenceOf(const std::uint8_t *frame)
{
  return static_cast<std::uint32_t>(frame[14]) | static_cast<std::uint32_t>(frame[15]) << 8;
}

std::vector<std::uint8_t> Numbered(std::uint32_t n)
{
  std::vector<std::uint8_t> frame(kFrameBytes, 0xA5);
  frame[14] = n & 0xFF;
  frame[15] = (n >> 8) & 0xFF;
  return frame;
}

class InterruptRace : public DriverFixture {
 protected:
  void SetUp() override
  {
    DriverFixture::SetUp();
    if (HasFatalFailure()) return;
    models->mac.SetFrameOut(Wire, this);
    models->mac.SetPhy(true, 0x2100);
    TxQueueEntries = 4;
    ZM740Cfg.RxBufSize = kRxBufSize;
    port = ZM740NetifEthctlPort();
    port->open();
    sim::ConnectEthernetIrq(models->mac, ZM740NET_ETHIsr);
    StartSlowClock();
  }
  void TearDown() override
  {
    sim::StopTickTimer();
    if (models != nullptr) sim::DisconnectEthernetIrq(models->mac);
    DriverFixture::TearDown();
  }

  static void Wire(const std::uint8_t *frame, std::size_t, void *self)
  {
    auto *test = static_cast<InterruptRace *>(self);
    std::lock_guard<std::mutex> lock(test->wireMutex);
    test->onWire.push_back(SequenceOf(frame));
  }

  const ZM740MacPort *port = nullptr;
  std::mutex wireMutex;
  std::vector<std::uint32_t> onWire;
};

TEST_F(InterruptRace, OnlyAFullQueueDropsFramesNoneIsDoubledOrStuckAndNoPhyChangeIsLost)
{
  std::atomic<std::uint32_t> phyChangesSeen{0};
  std::atomic<bool> stop{false};
  std::vector<std::uint32_t> received;
  std::vector<UINT8> codesSeen;

  const std::uint32_t stopsBefore = models->mac.TransmitStops();
  const std::uint32_t lostBefore = models->mac.FramesLost();
  sim::MacDma dma(models->mac, kDmaJitterUs);
  std::thread peer([&] {  // frames from the wire, never more than the MAC's FIFO holds
    sim::InterruptsHeld held;
    for (std::uint32_t n = 0; n < kFramesIn && !stop; ++n) {
      while (models->mac.BytesWaiting() >= sim::MacModel::kReceiveFifoBytes / 2 && !stop)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      const std::vector<std::uint8_t> frame = Numbered(n);
      models->mac.Receive(frame.data(), frame.size());
    }
  });
  std::thread cable([&] {  // each change once the previous one has been seen
    sim::InterruptsHeld held;
    std::minstd_rand random(74);
    for (std::uint32_t i = 0; i < kPhyChanges && !stop; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
      const PhySetting &s = kSettings[i % (sizeof kSettings / sizeof kSettings[0])];
      models->mac.SetPhy(s.link, s.control);
      while (phyChangesSeen.load() == i && !stop) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto accountedFor = [&] { return received.size() + Counters().rx_queue_full; };
  std::minstd_rand random(91);
  std::uint32_t nextOut = 0;
  while ((nextOut < kFramesOut || accountedFor() < kFramesIn || phyChangesSeen < kPhyChanges) &&
         std::chrono::steady_clock::now() < deadline) {
    if (nextOut < kFramesOut) TransmitChain(port, Numbered(nextOut++), {14, 20});
    UINT32 length = 0;
    if (const UINT8 *frame = port->receive(&length)) {
      if (length == kFrameBytes) received.push_back(SequenceOf(frame));
      port->release();
    }
    if (random() % kStallEvery == 0) {  // the application keeps the main loop a while
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % kLongestStallUs);
      while (std::chrono::steady_clock::now() < until) {}
    }
    if (ZM740NET_GetGlobalInt() & GINT_PHY_CHANGE) {
      codesSeen.push_back(ZM740NET_GetPHYStatus());
      ++phyChangesSeen;
    }
  }
  stop = true;
  peer.join();
  cable.join();
  ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the exchange got stuck";

  // Let the last transmission finish before looking at the rings.
  for (int i = 0; i < 1000 && SuccessPackets != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(SuccessPackets, 0u);
  // The MAC's DMA is a host thread: its frame is given up (counted, the ring
  // reset) only if it is starved for the layer's whole wait, 500 ms at the
  // slow clock: none over 1350 runs, idle and under a busy loop per core.
  // Nothing else may stop the DMA.
  const std::uint32_t givenUp = Counters().tx_given_up;
  EXPECT_EQ(givenUp, 0u);
  EXPECT_EQ(models->mac.TransmitStops() - stopsBefore, givenUp) << "the ring was reset without a frame given up";
  EXPECT_EQ(Counters().tx_resyncs, 0u);
  EXPECT_EQ(Counters().rx_refused, 0u);
  EXPECT_EQ(models->mac.FramesLost(), lostBefore) << "the peer outran the MAC's FIFO";
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(TxDescriptor(i), ETHCTL_DES_STATUS) & TXD_OWN, 0u) << i;
  EXPECT_NE(Word(RxDescriptor(), ETHCTL_DES_STATUS) & RXD_OWN, 0u) << "the receive descriptor is stuck with software";

  // Each frame sent once, in order; those missing are the ones given up.
  {
    std::lock_guard<std::mutex> lock(wireMutex);
    for (std::size_t i = 1; i < onWire.size(); ++i) ASSERT_LT(onWire[i - 1], onWire[i]) << "on the wire at " << i;
    if (!onWire.empty()) {
      EXPECT_LT(onWire.back(), kFramesOut);
    }
    EXPECT_GE(onWire.size() + givenUp, kFramesOut) << "frames missing from the wire that nobody gave up";
  }
  // Each frame taken once, in order; those missing are the ones the queue counted.
  for (std::size_t i = 1; i < received.size(); ++i) ASSERT_LT(received[i - 1], received[i]) << "at " << i;
  EXPECT_EQ(received.size() + Counters().rx_queue_full, kFramesIn);
  EXPECT_GT(Counters().rx_queue_full, 0u) << "the queue never filled: the race with a full queue went untried";
  EXPECT_LE(Counters().rx_queue_full, kMostDropped);
  RecordProperty("dropped_by_full_queue", static_cast<int>(Counters().rx_queue_full));
  ASSERT_EQ(codesSeen.size(), kPhyChanges);
  for (std::uint32_t i = 0; i < kPhyChanges; ++i)
    EXPECT_EQ(codesSeen[i], kSettings[i % (sizeof kSettings / sizeof kSettings[0])].code) << "change " << i;
}

// Open reads the PHY, then reads, changes and writes the MAC control
// register; a PHY change whose interrupt falls in between must not leave the
// old speed and duplex behind.
class OpenRace : public DriverFixture {
 protected:
  void TearDown() override
  {
    if (models != nullptr) sim::DisconnectEthernetIrq(models->mac);
    DriverFixture::TearDown();
  }
};

TEST_F(OpenRace, APhyChangeDuringOpenLeavesTheMacMatchingThePhy)
{
  models->mac.SetPhy(true, 0x2100);  // 100 Mbit/s full duplex when open begins
  TxQueueEntries = 4;
  ZM740Cfg.RxBufSize = kRxBufSize;
  sim::ConnectEthernetIrq(models->mac, ZM740NET_ETHIsr);
  models->mac.SetPhyAfterRead(ETH_MAC_CTRL, true, 0x0000);  // then 10 Mbit/s half duplex
  ZM740NetifEthctlPort()->open();

  EXPECT_EQ(R32_ETH_MAC_CTRL & (RB_ETH_FULL_DUPLEX | RB_ETH_SPEED_100), 0u);
  EXPECT_NE(ZM740NET_GetGlobalInt() & GINT_PHY_CHANGE, 0u) << "the change was not reported";
  EXPECT_EQ(ZM740NET_GetPHYStatus(), PHY_STAT_10_HALF);
}

}  // namespace
