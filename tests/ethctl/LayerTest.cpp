// The interface layer's frame path over the driver: frames in and out, and
// the receive descriptor always coming back to the MAC.
#include "DriverBench.h"

#include "MacDma.h"

#include <algorithm>
#include <numeric>

namespace {

class Layer : public DriverBench {
protected:
  void OpenPort(std::uint32_t rxBufSize = kRxBufSize, UINT8 txEntries = 4)
  {
    TxQueueEntries = txEntries;
    ZM740Cfg.RxBufSize = rxBufSize;
    port = ZM740NetifEthctlPort();
    port->open();
  }

  void Arrive(std::size_t length, std::uint32_t statusBits = 0, std::uint8_t first = 0)
  {
    std::vector<std::uint8_t> frame(length);
    std::iota(frame.begin(), frame.end(), first);
    Arrive(frame, statusBits);
  }

  void Arrive(const std::vector<std::uint8_t> &frame, std::uint32_t statusBits = 0)
  {
    board->mac.Receive(frame.data(), frame.size(), statusBits);
    board->mac.Service();
    if (board->mac.LineHigh()) ethctl_isr(0);
  }

  // Lets the MAC send whatever the driver handed it.
  void Drain()
  {
    while (board->mac.Service()) {
    }
    if (board->mac.LineHigh()) ethctl_isr(0);
  }

  std::vector<std::uint8_t> Take()
  {
    UINT32 length = 0;
    const UINT8 *frame = port->receive(&length);
    if (frame == nullptr) return {};
    std::vector<std::uint8_t> bytes(frame, frame + length);
    port->release();
    return bytes;
  }

  bool MacOwnsTheReceiveDescriptor() const { return (Word(RxDescriptor(), ETHCTL_DES_STATUS) & RXD_OWN) != 0; }

  const ZM740MacPort *port = nullptr;
};

TEST_F(Layer, AReceivedFrameIsTakenAndItsDescriptorGivenBack)
{
  OpenPort();
  Arrive(60, 0, 9);
  const std::vector<std::uint8_t> frame = Take();
  ASSERT_EQ(frame.size(), 60u);
  EXPECT_EQ(frame[0], 9);
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
  EXPECT_EQ(ReceData, 0);
}

// ARP over Ethernet for IPv4, as sent or answered on the wire.
std::vector<std::uint8_t> Arp(std::uint16_t operation, const std::uint8_t *senderMac, const std::uint8_t *senderIp,
                              const std::uint8_t *targetMac, const std::uint8_t *targetIp)
{
  static const std::uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static const std::uint8_t kHead[6] = {0x00, 0x01, 0x08, 0x00, 6, 4};
  std::vector<std::uint8_t> frame;
  const std::uint8_t *destination = operation == 1 ? kBroadcast : targetMac;
  frame.insert(frame.end(), destination, destination + 6);
  frame.insert(frame.end(), senderMac, senderMac + 6);
  frame.push_back(0x08);
  frame.push_back(0x06);
  frame.insert(frame.end(), kHead, kHead + 6);
  frame.push_back(static_cast<std::uint8_t>(operation >> 8));
  frame.push_back(static_cast<std::uint8_t>(operation));
  frame.insert(frame.end(), senderMac, senderMac + 6);
  frame.insert(frame.end(), senderIp, senderIp + 4);
  frame.insert(frame.end(), targetMac, targetMac + 6);
  frame.insert(frame.end(), targetIp, targetIp + 4);
  return frame;
}

// A frame without whatever padding it got on the way.
std::vector<std::uint8_t> Head(const std::vector<std::uint8_t> &frame, std::size_t length)
{
  return {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(std::min(length, frame.size()))};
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

TEST_P(RefusedFrame, DoesNotStopReception)
{
  OpenPort(2047);
  Arrive(GetParam().length, GetParam().statusBits);
  EXPECT_FALSE(MacOwnsTheReceiveDescriptor()) << "the driver left the descriptor with software";
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
  Arrive(64, 0, 1);
  const std::vector<std::uint8_t> next = Take();
  ASSERT_EQ(next.size(), 64u);
  EXPECT_EQ(next[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Reasons, RefusedFrame,
                         ::testing::Values(RefusedCase{"Error18", 60, 1u << 18}, RefusedCase{"Error19", 60, 1u << 19},
                                           RefusedCase{"Error22", 60, 1u << 22}, RefusedCase{"TooLong", 1517, 0}),
                         [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST_F(Layer, AFrameLongerThanTheReceiveBufferIsDroppedNotReadPastTheBuffer)
{
  OpenPort(64);
  {
    sim::MacDma dma(board->mac);  // writes the second segment while the interrupt waits for it
    Arrive(100);
  }
  EXPECT_EQ(ReceData, 1);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(ReceData, 0);
  EXPECT_TRUE(MacOwnsTheReceiveDescriptor());
}

TEST_F(Layer, TransmitCopiesTheFrameIntoDmaMemoryAndSendsIt)
{
  OpenPort();
  std::vector<std::uint8_t> frame(60);
  std::iota(frame.begin(), frame.end(), 3);
  port->transmit(frame.data(), 60);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_BUFFER), TxBuffer());
  board->mac.Service();
  ethctl_isr(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], frame);
  EXPECT_EQ(SuccessPackets, 0u);
}

TEST_F(Layer, AFrameTheDescriptorCannotDescribeIsNotSent)
{
  OpenPort();
  static std::uint8_t frame[2048];
  board->log.Clear();
  port->transmit(frame, sizeof frame);
  EXPECT_EQ(board->log.size(), 0u);
  EXPECT_EQ(SuccessPackets, 0u);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_STATUS), 0u);
}

TEST_F(Layer, AFrameNeverSentWhileTheClockStandsStillGivesWayToTheNext)
{
  OpenPort();
  std::vector<std::uint8_t> stuck(60, 0xAA), next(60, 0xBB);
  port->transmit(stuck.data(), stuck.size());
  // No transmit-done and no timer tick, as with interrupts off: the second
  // transmit must come back, dropping the first frame with a ring reset.
  port->transmit(next.data(), next.size());
  EXPECT_EQ(SuccessPackets, 1u);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_STATUS), TXD_OWN);
  EXPECT_EQ(Word(TxDescriptor(1), ETHCTL_DES_STATUS), 0u);
  board->mac.Service();
  ethctl_isr(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], next);
}

TEST_F(Layer, ATransmitDoneFromBeforeARingResetDoesNotFreeTheBufferEarly)
{
  OpenPort();
  const std::vector<std::uint8_t> a(60, 0xAA), b(60, 0xBB), c(60, 0xCC);
  port->transmit(a.data(), a.size());
  board->mac.Service();                // A goes out; its interrupt has not run yet
  port->transmit(b.data(), b.size());  // the clock stands still: ring reset, B in the first descriptor
  ethctl_isr(0);                       // A's transmit-done arrives only now
  // C must not be copied over B while the MAC still owns B's descriptor:
  // B stays in flight (nothing services the MAC), so it is given up, never sent twice.
  port->transmit(c.data(), c.size());
  while (board->mac.Service()) {
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], a);
  EXPECT_EQ(sent[1], c);
}

TEST_F(Layer, AReopenHoldsTheInterruptOffFromBeforeTheResetUntilOpenEnablesIt)
{
  OpenPort();
  board->log.Clear();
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
  std::uint8_t frame[60] = {};
  board->log.Clear();
  port->transmit(frame, sizeof frame);
  const auto writes = MacWrites();
  ASSERT_GE(writes.size(), 3u);
  using Write = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(writes.front(), Write(ETH_INT_ENABLE, 0));
  EXPECT_EQ(writes.back(), Write(ETH_INT_ENABLE, 0x3B3));
}

}  // namespace
