// The interface layer's frame path over the driver: frames in and out, and
// the receive descriptor always coming back to the MAC.
#include "LayerFixture.h"

#include "InterruptSignals.h"
#include "EthernetIrq.h"
#include "MacDma.h"
#include "TickTimer.h"
#include "ZM740NetifOpts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace {

TEST_F(Layer, TheHandlerQueuesTheFrameAndGivesTheDescriptorBackBeforeItReturns)
{
  OpenPort();
  // Each frame leaves its handler with the descriptor back with the MAC, so
  // the next is written before the main loop has taken anything.
  for (std::uint8_t first : {9, 40, 71}) {
    Arrive(60, 0, first);
    EXPECT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS), RXD_OWN) << int(first);
    EXPECT_EQ(ethctl_control->rx_cur, RxDescriptor()) << int(first);
  }
  for (std::uint8_t first : {9, 40, 71}) {
    const std::vector<std::uint8_t> frame = Take();
    ASSERT_EQ(frame.size(), 60u);
    EXPECT_EQ(frame[0], first);
    EXPECT_EQ(frame[59], std::uint8_t(first + 59));
  }
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Counters().rx_queue_full, 0u);
}

TEST_F(Layer, AFullQueueDropsAndCountsTheFrameAndReceptionGoesOn)
{
  OpenPort();
  constexpr std::uint32_t kExtra = 3;
  for (std::uint32_t i = 0; i < ZM740_RX_FRAME_SLOTS + kExtra; ++i) Arrive(64, 0, std::uint8_t(i));
  EXPECT_EQ(Counters().rx_queue_full, kExtra);
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
  for (std::uint32_t i = 0; i < ZM740_RX_FRAME_SLOTS; ++i) {
    const std::vector<std::uint8_t> frame = Take();
    ASSERT_EQ(frame.size(), 64u) << i;
    EXPECT_EQ(frame[0], i) << "the queue kept its oldest frames, in order";
  }
  EXPECT_TRUE(Take().empty());
  Arrive(64, 0, 200);  // a slot is free again
  const std::vector<std::uint8_t> next = Take();
  ASSERT_EQ(next.size(), 64u);
  EXPECT_EQ(next[0], 200);
  EXPECT_EQ(Counters().rx_queue_full, kExtra);
}

TEST_F(Layer, InitAloneOpensTheMacAndFramesPassBothWays)
{
  static const UINT8 kIp[4] = {10, 77, 0, 2}, kGateway[4] = {10, 77, 0, 1}, kMask[4] = {255, 255, 255, 0};
  static const UINT8 kMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x42};
  static const std::uint8_t kPeerIp[4] = {10, 77, 0, 1}, kPeerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
  static const std::uint8_t kUnknown[6] = {};
  const ZM740CfgRecord cfg = {kRxBufSize, 1460, 0, 0, 0};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NETConfig = 4 | 4 << 5 | 4 << 9;  // sockets, receive and transmit entries
  ZM740NET_Init(kIp, kGateway, kMask, kMac);

  EXPECT_NE(ethctl_control, nullptr) << "the driver was not opened";
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
  // lwIP announces the address as the interface comes up.
  Drain();
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<std::uint8_t> announcement = Arp(1, kMac, kIp, kUnknown, kIp);
  EXPECT_EQ(Head(sent[0], announcement.size()), announcement);

  std::vector<std::uint8_t> request = Arp(1, kPeerMac, kPeerIp, kUnknown, kIp);
  request.resize(60, 0);  // the shortest frame on the wire
  Arrive(request);
  ZM740NET_MainTask();
  Drain();
  ASSERT_EQ(sent.size(), 2u);
  const std::vector<std::uint8_t> reply = Arp(2, kMac, kIp, kPeerMac, kPeerIp);
  EXPECT_EQ(Head(sent[1], reply.size()), reply);
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
}

TEST_F(Layer, NoTransmitDescriptorsConfiguredStillGivesARingOfOne)
{
  // Chip RAM begins with the DMA memory: a ring built of none would write below it.
  OpenPort(kRxBufSize, 0);
  EXPECT_EQ(TxQueueEntries, 1);
  EXPECT_EQ(ethctl_control->tx_last, ethctl_control->tx_first);
}

struct RefusedCase {
  const char *name;
  std::size_t length;
  std::uint32_t statusBits;
};

class RefusedFrame : public Layer, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFrame, IsCountedAndDoesNotStopReception)
{
  OpenPort(2047);
  Arrive(GetParam().length, GetParam().statusBits);
  EXPECT_FALSE(MacOwnsTheReceiveDescriptor()) << "the driver left the descriptor with software";
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
  EXPECT_EQ(Counters().rx_refused, 1u);
  Arrive(64, 0, 1);
  const std::vector<std::uint8_t> next = Take();
  ASSERT_EQ(next.size(), 64u);
  EXPECT_EQ(next[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Reasons, RefusedFrame,
                         ::testing::Values(RefusedCase{"Error18", 60, 1u << 18}, RefusedCase{"Error19", 60, 1u << 19},
                                           RefusedCase{"Error22", 60, 1u << 22}, RefusedCase{"TooLong", 1517, 0}),
                         [](const ::testing::TestParamInfo<RefusedCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(Layer, AFrameLongerThanTheReceiveBufferIsDroppedNotReadPastTheBuffer)
{
  OpenPort(64);
  {
    sim::MacDma dma(models->mac);  // writes the second segment while the interrupt waits for it
    Arrive(100);
  }
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Counters().rx_refused, 1u);
}

struct ChainCase {
  const char *name;
  std::size_t length;
  std::vector<std::size_t> pieces;  // the last pbuf takes the rest
};

class Chain : public Layer, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chain, ArrivesOnTheWireByteForByteFromADmaBuffer)
{
  OpenPort();
  std::vector<std::uint8_t> frame(GetParam().length);
  std::iota(frame.begin(), frame.end(), 3);
  TransmitChain(port, frame, GetParam().pieces);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_BUFFER), TxBuffer());
  models->mac.Service();
  ethctl_isr(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], frame);
  EXPECT_EQ(SuccessPackets, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pieces, Chain,
                         ::testing::Values(ChainCase{"OnePbuf", 60, {}},
                                           ChainCase{"HeadersThenData", 1514, {14, 20, 20}},
                                           ChainCase{"OddLengths", 301, {1, 7, 13, 255}},
                                           ChainCase{"EmptyPbufInside", 98, {54, 0}},
                                           ChainCase{"Longest", ZM740_MAX_FRAME, {54, 1000}}),
                         [](const ::testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

TEST_F(Layer, AFrameLongerThanATransmitBufferIsNotSent)
{
  OpenPort();
  const std::vector<std::uint8_t> frame(ZM740_TX_BUFFER_BYTES + 1, 0x5A);
  models->log.Clear();
  Transmit(frame);
  EXPECT_EQ(models->log.size(), 0u);
  EXPECT_EQ(SuccessPackets, 0u);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_STATUS), 0u);
}

TEST_F(Layer, AFrameNeverSentWhileTheClockStandsStillGivesWayToTheNext)
{
  OpenPort();
  std::vector<std::uint8_t> stuck(60, 0xAA), next(60, 0xBB);
  Transmit(stuck);
  // No transmit-done and no timer tick, as with interrupts off: the second
  // transmit must come back, dropping the first frame with a ring reset.
  Transmit(next);
  EXPECT_EQ(Counters().tx_given_up, 1u);
  EXPECT_EQ(SuccessPackets, 1u);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_STATUS), TXD_OWN);
  EXPECT_EQ(Word(TxDescriptor(1), ETHCTL_DES_STATUS), 0u);
  models->mac.Service();
  ethctl_isr(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], next);
}

TEST_F(Layer, ATransmitDoneFromBeforeARingResetDoesNotFreeTheBufferEarly)
{
  OpenPort();
  const std::vector<std::uint8_t> a(60, 0xAA), b(60, 0xBB), c(60, 0xCC);
  Transmit(a);
  models->mac.Service();  // A goes out; its interrupt has not run yet
  Transmit(b);  // the clock stands still: ring reset, B in the first descriptor
  ethctl_isr(0);  // A's transmit-done arrives only now
  // C must not be handed over while the MAC still owns B's descriptor: B
  // stays in flight (nothing services the MAC), so it is given up, never sent twice.
  Transmit(c);
  while (models->mac.Service()) {}
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], a);
  EXPECT_EQ(sent[1], c);
}

TEST_F(Layer, AfterALeftOverTransmitDoneTheRingIsPutBackWhereTheMacReads)
{
  OpenPort();
  const std::vector<std::uint8_t> a(60, 0xAA), b(60, 0xBB), c(60, 0xCC);
  Transmit(a);
  models->mac.Service();  // A goes out; its transmit-done waits
  Transmit(b);  // the clock stands still: ring reset, B in the first descriptor
  ethctl_isr(0);  // A's transmit-done: tx_cur moves on, though the MAC reads B's next
  Drain();  // B goes out and its transmit-done moves tx_cur on again
  ASSERT_EQ(sent.size(), 2u);
  const std::uint32_t stops = models->mac.TransmitStops();
  Transmit(c);
  Drain();
  ASSERT_EQ(sent.size(), 3u) << "C went into a descriptor the MAC does not read";
  EXPECT_EQ(sent[2], c);
  EXPECT_EQ(Counters().tx_resyncs, 1u);
  EXPECT_EQ(models->mac.TransmitStops(), stops + 1);
  // In step again: the next frame needs no reset.
  Transmit(a);
  Drain();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(Counters().tx_resyncs, 1u);
}

TEST_F(Layer, FramesInStepWithTheMacNeedNoRingReset)
{
  OpenPort(kRxBufSize, 3);
  const std::vector<std::uint8_t> frame(60, 0x11);
  const std::uint32_t stops = models->mac.TransmitStops();
  for (int i = 0; i < 7; ++i) {
    Transmit(frame);
    Drain();
  }
  EXPECT_EQ(sent.size(), 7u);
  EXPECT_EQ(models->mac.TransmitStops(), stops);
  EXPECT_EQ(Counters().tx_resyncs, 0u);
}

TEST_F(Layer, TheNextFrameIsCopiedIntoTheOtherBuffer)
{
  OpenPort();
  const std::vector<std::uint8_t> a(60, 0xAA), b(60, 0xBB);
  Transmit(a);
  const std::uint32_t inFlight = Word(TxDescriptor(0), ETHCTL_DES_BUFFER);
  // B is copied while A still waits to be sent; A must still be whole when
  // the MAC reads it. The clock stands still, so B's transmit gives A up in
  // the end: what the MAC reads now is what A's buffer holds after B's copy.
  Transmit(b);
  EXPECT_NE(Word(TxDescriptor(0), ETHCTL_DES_BUFFER), inFlight) << "B went out of A's buffer";
  const auto *aBytes = reinterpret_cast<const std::uint8_t *>(static_cast<std::uintptr_t>(inFlight));
  EXPECT_EQ(std::vector<std::uint8_t>(aBytes, aBytes + a.size()), a);
}

// With the MAC's DMA and the interrupt running on their own, frames of every
// length go out in turn from the two buffers, each whole, none given up.
TEST_F(Layer, AlternatingBuffersNeverOverwriteAFrameStillOnTheWire)
{
  OpenPort();
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint32_t n = 0; n < 300; ++n) {
    std::vector<std::uint8_t> frame(60 + (n * 97) % (ZM740_MAX_FRAME - 59));
    std::iota(frame.begin(), frame.end(), std::uint8_t(n));
    frames.push_back(frame);
  }
  {
    sim::MacDma dma(models->mac, 40);  // reads each frame after a random while
    sim::ConnectEthernetIrq(models->mac, ZM740NET_ETHIsr);
    StartSlowClock();
    for (const auto &frame : frames) Transmit(frame);
    for (int i = 0; i < 1000 && SuccessPackets != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sim::StopTickTimer();
    sim::DisconnectEthernetIrq(models->mac);
  }
  EXPECT_EQ(Counters().tx_given_up, 0u);
  ASSERT_EQ(sent.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(sent[i], frames[i]) << "frame " << i;
}

// Full-size frames through the layer both ways, as fast as the host runs
// the MAC model: each frame received is sent back. The peer keeps no more
// frames unread than the queue holds, as a sender with a window does (one
// that ran ahead of the main loop, which waits in each transmit, had up to
// 114 of 1000 dropped), so none may be. The rate is for bench/bench_drivers.sh.
TEST_F(Layer, FramesPacedToTheQueueRunThroughBothWaysWithoutLossOrStall)
{
  constexpr std::uint32_t kFrames = 1000;
  constexpr std::size_t kLength = 1514;
  OpenPort();
  const std::uint32_t lostBefore = models->mac.FramesLost();
  std::vector<std::uint32_t> received;
  std::atomic<std::uint32_t> taken{0};
  std::atomic<bool> stop{false};
  const auto numbered = [](std::uint32_t n) {
    std::vector<std::uint8_t> frame(kLength, std::uint8_t(n * 7));
    frame[14] = n & 0xFF;
    frame[15] = (n >> 8) & 0xFF;
    return frame;
  };
  const auto start = std::chrono::steady_clock::now();
  {
    sim::MacDma dma(models->mac);
    sim::ConnectEthernetIrq(models->mac, ZM740NET_ETHIsr);
    StartSlowClock();
    std::thread peer([&] {  // never more than the queue or the MAC's FIFO holds
      sim::InterruptsHeld held;
      const auto unread = [&](std::uint32_t n) { return n - taken - Counters().rx_queue_full; };
      for (std::uint32_t n = 0; n < kFrames && !stop; ++n) {
        while ((unread(n) >= ZM740_RX_FRAME_SLOTS ||
                models->mac.BytesWaiting() > sim::MacModel::kReceiveFifoBytes - kLength) &&
               !stop)
          std::this_thread::yield();
        const std::vector<std::uint8_t> frame = numbered(n);
        models->mac.Receive(frame.data(), frame.size());
      }
    });
    const auto deadline = start + std::chrono::seconds(60);
    while (received.size() + Counters().rx_queue_full < kFrames && std::chrono::steady_clock::now() < deadline) {
      UINT32 length = 0;
      const UINT8 *frame = port->receive(&length);
      if (frame == nullptr) continue;
      const std::vector<std::uint8_t> bytes(frame, frame + length);
      port->release();
      ++taken;
      received.push_back(bytes[14] | bytes[15] << 8);
      ASSERT_EQ(bytes, numbered(received.back()));
      Transmit(bytes);
    }
    stop = true;
    peer.join();
    for (int i = 0; i < 1000 && SuccessPackets != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sim::StopTickTimer();
    sim::DisconnectEthernetIrq(models->mac);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(models->mac.FramesLost(), lostBefore);
  EXPECT_EQ(Counters().rx_queue_full, 0u);
  ASSERT_EQ(received.size(), kFrames) << "frames lost or stuck";
  for (std::uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(received[i], i) << "at " << i;
  ASSERT_EQ(sent.size(), received.size());
  for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(sent[i], numbered(received[i])) << "frame " << i;
  EXPECT_EQ(Counters().tx_given_up, 0u);
  RecordProperty("frames_per_second", static_cast<int>((received.size() + sent.size()) / seconds));
}

TEST_F(Layer, AReopenHoldsTheInterruptOffFromBeforeTheResetUntilOpenEnablesIt)
{
  OpenPort();
  models->log.Clear();
  port->open();
  const auto writes = MacWrites();
  using Write = std::pair<std::uint32_t, std::uint32_t>;
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[0], Write(ETH_INT_ENABLE, 0));
  EXPECT_EQ(writes[1], Write(ETH_MAC_CTRL, 4));
}

TEST_F(Layer, TheInterruptIsMaskedAroundTheTransmitOnly)
{
  OpenPort();
  const std::vector<std::uint8_t> frame(60, 0);
  models->log.Clear();
  Transmit(frame);
  const auto writes = MacWrites();
  ASSERT_GE(writes.size(), 3u);
  using Write = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(writes.front(), Write(ETH_INT_ENABLE, 0));
  EXPECT_EQ(writes.back(), Write(ETH_INT_ENABLE, 0x3B3));
}

}  // namespace
