#include "DriverFixture.h"

#include "MacDma.h"

#include <numeric>

namespace {

using WriteList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Bytes count up from `first` and wrap after 255, so Frame(60, 7) holds 7 to 66 and a shifted copy
// does not compare equal.
std::vector<std::uint8_t> Frame(std::size_t length, std::uint8_t first = 0)
{
  std::vector<std::uint8_t> frame(length);
  std::iota(frame.begin(), frame.end(), first);
  return frame;
}

TEST_F(DriverFixture, OpenBeforeSetUpTouchesNoRegister)
{
  ethctl_open(Handler);
  EXPECT_EQ(models->log.size(), 0u);
}

TEST_F(DriverFixture, OpenProgramsTheMacInOrder)
{
  TxQueueEntries = 4;
  ZM740Cfg.RxBufSize = kRxBufSize;
  malloc_ethctl_device();
  models->mac.SetPhy(true, 0x2100);
  ethctl_open(Handler);
  const std::uint32_t mode = RB_ETH_FULL_DUPLEX | RB_ETH_SPEED_100;  // the PHY's 100 Mbit/s full duplex
  const WriteList expected = {
      {ETH_MAC_CTRL, 4},  // reset; the bit clears itself
      {ETH_TX_RING, TxDescriptor(0)},
      {ETH_RX_RING, RxDescriptor()},
      {ETH_INT_ENABLE, 0x3B3},
      {ETH_MAC_LOW, 0x22334455},
      {ETH_MAC_HIGH, 0x00000211},
      {ETH_INT_TIMER, 0x1000},
      {ETH_POLL_TIMER, 1},
      {ETH_DMA_CFG, 0x8390},
      {ETH_PHY_CTRL, 0x04300000},
      {ETH_PHY_CTRL, 0x04100000},
      {ETH_MAC_CTRL, mode},
      {ETH_MAC_CTRL, mode | 0x4123 | 0x20000},
  };
  EXPECT_EQ(MacWrites(), expected);
}

struct TxRingCase {
  std::uint32_t count;
};

class TxRing : public DriverFixture, public ::testing::WithParamInterface<TxRingCase> {};

TEST_P(TxRing, EveryDescriptorIsClearedAndLinkedInARing)
{
  const std::uint32_t count = GetParam().count;
  Open(count);
  EXPECT_EQ(ethctl_control->tx_first, TxDescriptor(0));
  EXPECT_EQ(ethctl_control->tx_cur, TxDescriptor(0));
  EXPECT_EQ(ethctl_control->tx_last, TxDescriptor(count - 1));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t d = TxDescriptor(i);
    EXPECT_EQ(Word(d, ETHCTL_DES_STATUS), 0u) << i;
    EXPECT_EQ(Word(d, ETHCTL_DES_CONTROL), i == count - 1 ? TXD_RING_END : 0u) << i;
    EXPECT_EQ(Word(d, ETHCTL_DES_BUFFER), 0u) << i;
    // The modulo closes the ring: with four descriptors number 3 links to 0, and a single one
    // links to itself.
    EXPECT_EQ(Word(d, ETHCTL_DES_NEXT), TxDescriptor((i + 1) % count)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, TxRing, ::testing::Values(TxRingCase{1}, TxRingCase{4}, TxRingCase{15}));

TEST_F(DriverFixture, TheReceiveDescriptorIsHandedToTheMac)
{
  Open();
  const std::uint32_t d = RxDescriptor();
  EXPECT_EQ(Word(d, ETHCTL_DES_STATUS), 0x80000000u);
  EXPECT_EQ(Word(d, ETHCTL_DES_CONTROL), 0x80000000u | (kRxBufSize & 0x7FF));
  EXPECT_EQ(Word(d, ETHCTL_DES_BUFFER), static_cast<std::uint32_t>(RX_BUF_ADDR));
  EXPECT_EQ(Word(d, ETHCTL_DES_NEXT), d);
}

// `cur` is the index of the descriptor to fill in a ring of `count`, and `control` the control
// word expected in it.
struct XmitCase {
  std::uint32_t count;
  std::uint32_t cur;
  std::uint32_t length;
  std::uint32_t control;
};

class Xmit : public DriverFixture, public ::testing::WithParamInterface<XmitCase> {};

TEST_P(Xmit, FillsTheCurrentDescriptorAndDemandsAPoll)
{
  const XmitCase c = GetParam();
  Open(c.count);
  // Moved by hand, so that a descriptor in the middle or at the end of the ring can be tested
  // without sending frames first.
  ethctl_control->tx_cur = TxDescriptor(c.cur);
  EXPECT_EQ(ethctl_xmit(TxBuffer(), c.length), 1);
  const std::uint32_t d = TxDescriptor(c.cur);
  EXPECT_EQ(Word(d, ETHCTL_DES_CONTROL), c.control);
  EXPECT_EQ(Word(d, ETHCTL_DES_STATUS), 0x80000000u);
  EXPECT_EQ(Word(d, ETHCTL_DES_BUFFER), TxBuffer());
  // SuccessPackets counts frames handed over and not yet completed: ethctl_xmit raises it, and the
  // transmit interrupt brings it back to 0.
  EXPECT_EQ(SuccessPackets, 1u);
  EXPECT_EQ(MacWrites(), (WriteList{{ETH_TX_POLL, 0xFFFFFFFFu}}));
}

// The low 11 bits carry the length: 60 is 0x3C, 1514 is 0x5EA, and 2048 wraps to 0. The last
// descriptor of the ring also has bit 31 set, which turns 0x58 into 0xD8; in a ring of one, that
// is descriptor 0.
INSTANTIATE_TEST_SUITE_P(Descriptors, Xmit,
                         ::testing::Values(XmitCase{4, 0, 60, 0x5800003C}, XmitCase{4, 3, 60, 0xD800003C},
                                           XmitCase{1, 0, 60, 0xD800003C}, XmitCase{4, 1, 2048, 0x58000000},
                                           XmitCase{4, 2, 1514, 0x580005EA}));

TEST_F(DriverFixture, XmitIntoADescriptorTheMacStillOwnsRebuildsTheRing)
{
  Open(4);
  ethctl_control->tx_cur = TxDescriptor(2);
  *EthctlDes(TxDescriptor(2), ETHCTL_DES_STATUS) = TXD_OWN;
  *EthctlDes(TxDescriptor(1), ETHCTL_DES_BUFFER) = 0x1234;
  const std::uint32_t running = R32_ETH_MAC_CTRL;
  models->log.Clear();
  ethctl_xmit(TxBuffer(), 60);
  EXPECT_EQ(ethctl_control->tx_cur, TxDescriptor(0));
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_STATUS), 0x80000000u);
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_CONTROL), 0x5800003Cu);
  for (std::uint32_t i = 1; i < 4; ++i) {
    EXPECT_EQ(Word(TxDescriptor(i), ETHCTL_DES_STATUS), 0u) << i;
    EXPECT_EQ(Word(TxDescriptor(i), ETHCTL_DES_BUFFER), 0u) << i;
    EXPECT_EQ(Word(TxDescriptor(i), ETHCTL_DES_CONTROL), i == 3 ? TXD_RING_END : 0u) << i;
  }
  EXPECT_EQ(SuccessPackets, 1u);
  const WriteList expected = {
      {ETH_MAC_CTRL, running & ~RB_ETH_TXDMA_EN}, {ETH_MAC_CTRL, running}, {ETH_TX_POLL, 0xFFFFFFFFu}};
  EXPECT_EQ(MacWrites(), expected);
}

TEST_F(DriverFixture, TheMacSendsTheFrameAndTheInterruptMovesTheRingOn)
{
  Open(2);
  const std::vector<std::uint8_t> frame = Frame(60, 7);
  std::copy(frame.begin(), frame.end(), ZM740NetifDmaArea()->tx_buffers[0]);
  for (std::uint32_t round = 0; round < 3; ++round) {
    ethctl_xmit(TxBuffer(), 60);
    models->mac.Service();
    ASSERT_TRUE(models->mac.LineHigh());
    ethctl_isr(0);
    EXPECT_EQ(SuccessPackets, 0u);
    EXPECT_EQ(ethctl_control->tx_cur, TxDescriptor((round + 1) % 2));
    EXPECT_FALSE(models->mac.LineHigh());  // the status read acknowledged it
  }
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], frame);
}

TEST_F(DriverFixture, AllThreeEventsAreHandledReceiveFirstThenTransmitThenPhy)
{
  Open();
  ethctl_xmit(TxBuffer(), 60);
  const std::vector<std::uint8_t> frame = Frame(64);
  models->mac.Receive(frame.data(), frame.size());
  models->mac.Service();
  models->mac.SetPhy(true, 0x0100);
  ethctl_control->rx_handler = [](ETHCTL_DEVICE *device) {
    Handler(device);
    lastFrame.push_back(static_cast<std::uint8_t>(SuccessPackets));
    lastFrame.push_back(static_cast<std::uint8_t>(ZM740Inf.PhyStatus));
  };
  ethctl_isr(0);
  ASSERT_EQ(delivered, std::vector<std::uint32_t>{64});
  EXPECT_EQ(lastFrame[64], 1u) << "transmit done handled before the receive";
  EXPECT_EQ(lastFrame[65], 0u) << "PHY change handled before the receive";
  EXPECT_EQ(SuccessPackets, 0u);
  EXPECT_EQ(ZM740Inf.PhyStatus, static_cast<UINT32>(PHY_STAT_10_FULL));
  EXPECT_EQ(ZM740Inf.GlobalInt & GINT_PHY_CHANGE, static_cast<UINT32>(GINT_PHY_CHANGE));
}

TEST_F(DriverFixture, OtherMacEventsLeadToNothing)
{
  Open();
  for (std::uint32_t bit : {1u << 1, 1u << 5, 1u << 7, 1u << 8}) {
    const std::uint32_t cur = ethctl_control->tx_cur;
    SuccessPackets = 1;
    models->mac.RaiseOtherEvents(bit);
    models->log.Clear();
    ethctl_isr(0);
    EXPECT_EQ(ethctl_control->tx_cur, cur) << bit;
    EXPECT_EQ(SuccessPackets, 1u) << bit;
    EXPECT_TRUE(delivered.empty()) << bit;
    EXPECT_EQ(ZM740Inf.GlobalInt, 0u) << bit;
    EXPECT_EQ(models->log.size(), 0u) << bit;
  }
}

struct RxCase {
  const char *name;
  std::size_t length;
  std::uint32_t statusBits;
  bool delivered;
  std::uint32_t rxLen;  // rx_len afterwards; 7 = left as it was
};

class ReceivePath : public DriverFixture, public ::testing::WithParamInterface<RxCase> {};

TEST_P(ReceivePath, DeliversOnlyWholeFramesWithoutErrorsUpTo1516Bytes)
{
  const RxCase c = GetParam();
  Open(4, 2047);
  ethctl_device->rx_len = 7;
  const std::vector<std::uint8_t> frame = Frame(c.length);
  models->mac.Receive(frame.data(), frame.size(), c.statusBits);
  models->mac.Service();
  ethctl_isr(0);
  EXPECT_EQ(!delivered.empty(), c.delivered);
  EXPECT_EQ(ethctl_device->rx_len, c.rxLen);
  if (c.delivered) {
    EXPECT_EQ(lastFrame, frame);
  } else {
    // Refused: the descriptor stays with software, rx_cur on it.
    EXPECT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS) & RXD_OWN, 0u);
    EXPECT_EQ(ethctl_control->rx_cur, RxDescriptor());
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, ReceivePath,
                         ::testing::Values(RxCase{"Small", 60, 0, true, 60}, RxCase{"Longest", 1516, 0, true, 1516},
                                           RxCase{"TooLong", 1517, 0, false, 1517},
                                           RxCase{"Error18", 60, 1u << 18, false, 7},
                                           RxCase{"Error19", 60, 1u << 19, false, 7},
                                           RxCase{"Error22", 60, 1u << 22, false, 7}),
                         [](const ::testing::TestParamInfo<RxCase> &info) { return std::string(info.param.name); });

// The one rule for handing a receive descriptor back: the status word is the
// ownership bit alone, and rx_cur moves to the descriptor's next.
TEST_F(DriverFixture, AGivenBackDescriptorIsTheMacsAgainAndRxCurFollowsItsNext)
{
  Open();
  const std::vector<std::uint8_t> frame = Frame(60);
  models->mac.Receive(frame.data(), frame.size(), 1u << 18);
  models->mac.Service();
  ASSERT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS) & RXD_OWN, 0u);
  const std::uint32_t next = Word(RxDescriptor(), ETHCTL_DES_NEXT);
  *EthctlDes(RxDescriptor(), ETHCTL_DES_NEXT) = RxDescriptor() + ETHCTL_DES_SIZE;  // a ring of one: its next made apart
  ethctl_rx_give_back();
  EXPECT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS), RXD_OWN);
  EXPECT_EQ(ethctl_control->rx_cur, RxDescriptor() + ETHCTL_DES_SIZE);
  *EthctlDes(RxDescriptor(), ETHCTL_DES_NEXT) = next;
  ethctl_control->rx_cur = RxDescriptor();
  EXPECT_TRUE(delivered.empty());
}

struct RefusalCase {
  const char *name;
  std::uint32_t status;
  bool refused;
};

class ReceiveRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReceiveRefusal, IsWhatTheDriverDeliversToNoHandler)
{
  EXPECT_EQ(ethctl_rx_refused(GetParam().status), GetParam().refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Status, ReceiveRefusal,
    ::testing::Values(RefusalCase{"HeldByTheMac", RXD_OWN, false},
                      RefusalCase{"HeldByTheMacWithBits", RXD_OWN | RXD_FIRST | RXD_CRC_ERR | 2000u, false},
                      RefusalCase{"Whole", RXD_FIRST | RXD_LAST | 60u, false},
                      RefusalCase{"FirstOfTwo", RXD_FIRST | 100u, false},
                      RefusalCase{"Longest", RXD_FIRST | RXD_LAST | 1516u, false},
                      RefusalCase{"TooLong", RXD_FIRST | RXD_LAST | 1517u, true},
                      RefusalCase{"NoFirstSegment", RXD_LAST | 60u, true}, RefusalCase{"Cleared", 0u, true},
                      RefusalCase{"Error18", RXD_FIRST | RXD_LAST | RXD_RX_ERR | 60u, true},
                      RefusalCase{"Error19", RXD_FIRST | RXD_LAST | RXD_CRC_ERR | 60u, true},
                      RefusalCase{"Error22", RXD_FIRST | RXD_LAST | RXD_ODD_NB | 60u, true}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

TEST_F(DriverFixture, ADescriptorTheMacStillOwnsIsNotDelivered)
{
  Open();
  ethctl_device->rx_len = 7;
  rpkt_finish_handler();
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(ethctl_device->rx_len, 7u);
  EXPECT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS), 0x80000000u);
}

TEST_F(DriverFixture, AFrameInTwoSegmentsGivesTheFirstBackAndDeliversOnTheLast)
{
  Open(4, 64);
  const std::vector<std::uint8_t> frame = Frame(100);
  models->mac.Receive(frame.data(), frame.size());
  models->mac.Service();  // the first 64 bytes
  ASSERT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS), RXD_FIRST | 100u);
  sim::MacDma dma(models->mac);  // writes the second segment once the first is back
  ethctl_isr(0);
  ASSERT_EQ(delivered, std::vector<std::uint32_t>{100});
  EXPECT_TRUE(std::equal(frame.begin() + 64, frame.end(), lastFrame.begin()));
}

// A DMA engine running on its own (one that takes kicks) puts a frame into
// a free descriptor as it arrives, whenever its thread next runs; one that
// finds the descriptor with software waits in the FIFO.
TEST_F(DriverFixture, ARunningDmaTakesAFrameAsItArrivesWhenADescriptorIsFree)
{
  Open();
  static int kicks;
  kicks = 0;
  models->mac.SetKick([](void *) { ++kicks; }, nullptr);
  const std::vector<std::uint8_t> first = Frame(60, 1), second = Frame(60, 2);
  models->mac.Receive(first.data(), first.size());
  models->mac.Receive(second.data(), second.size());
  models->mac.SetKick(nullptr, nullptr);
  EXPECT_EQ(kicks, 2);
  EXPECT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS), RXD_FIRST | RXD_LAST | 60u);
  EXPECT_EQ(models->mac.FramesWaiting(), 1u) << "the second frame found the descriptor taken";
  ASSERT_TRUE(models->mac.LineHigh());
  ethctl_isr(0);
  EXPECT_EQ(lastFrame, first);
}

TEST_F(DriverFixture, TheMacsReceiveFifoHoldsFourKibibytesAndLosesWhatDoesNotFit)
{
  Open();
  const std::uint32_t lost = models->mac.FramesLost();
  const std::vector<std::uint8_t> full = Frame(1514), rest = Frame(4096 - 2 * 1514), small = Frame(60);
  EXPECT_TRUE(models->mac.Receive(full.data(), full.size()));
  EXPECT_TRUE(models->mac.Receive(full.data(), full.size()));
  EXPECT_FALSE(models->mac.Receive(full.data(), full.size()));
  EXPECT_TRUE(models->mac.Receive(rest.data(), rest.size()));  // exactly full
  EXPECT_FALSE(models->mac.Receive(small.data(), small.size()));
  EXPECT_EQ(models->mac.FramesLost(), lost + 2);
  EXPECT_EQ(models->mac.BytesWaiting(), 4096u);
  models->mac.Service();  // one frame into the descriptor frees its bytes
  EXPECT_EQ(models->mac.BytesWaiting(), 4096u - 1514);
  EXPECT_TRUE(models->mac.Receive(full.data(), full.size()));
}

TEST_F(DriverFixture, PhyReadsAddressRegisterAndPhy)
{
  Open();
  models->mac.SetPhy(true, 0x2100);
  EXPECT_EQ(phyread16(0), 0x2100);
  EXPECT_EQ(phyread16(1), 0x780D);
  EXPECT_EQ(MacWrites(), (WriteList{{ETH_PHY_CTRL, 0x04100000}, {ETH_PHY_CTRL, 0x04300000}}));
}

struct PhyCase {
  bool link;
  std::uint16_t control;
  std::uint32_t code;
};

class PhyStatus : public DriverFixture, public ::testing::WithParamInterface<PhyCase> {};

TEST_P(PhyStatus, GivesTheCodeAndSetsTheMacMode)
{
  const PhyCase c = GetParam();
  Open();
  models->mac.SetPhy(c.link, c.control);
  const std::uint32_t before = R32_ETH_MAC_CTRL;
  models->log.Clear();
  EXPECT_EQ(GetPHYStatus(), c.code);
  const std::uint32_t after = R32_ETH_MAC_CTRL;
  if (!c.link) {
    EXPECT_EQ(MacWrites(), (WriteList{{ETH_PHY_CTRL, 0x04300000}}));
    EXPECT_EQ(after, before);
    return;
  }
  EXPECT_EQ((after & RB_ETH_FULL_DUPLEX) != 0, (c.control & 0x0100) != 0);
  EXPECT_EQ((after & RB_ETH_SPEED_100) != 0, (c.control & 0x2000) != 0);
  EXPECT_EQ(after & ~(RB_ETH_FULL_DUPLEX | RB_ETH_SPEED_100), before & ~(RB_ETH_FULL_DUPLEX | RB_ETH_SPEED_100));
}

INSTANTIATE_TEST_SUITE_P(Codes, PhyStatus,
                         ::testing::Values(PhyCase{false, 0x2100, PHY_STAT_LINK_DOWN},
                                           PhyCase{true, 0x2100, PHY_STAT_100_FULL},
                                           PhyCase{true, 0x2000, PHY_STAT_100_HALF},
                                           PhyCase{true, 0x0100, PHY_STAT_10_FULL},
                                           PhyCase{true, 0x0000, PHY_STAT_10_HALF}));

TEST_F(DriverFixture, PhyChangeInterruptReportsTheCodeToTheLibrary)
{
  Open();
  models->mac.SetPhy(false, 0x2100);
  ethctl_isr(0);
  EXPECT_EQ(ZM740NET_GetPHYStatus(), PHY_STAT_LINK_DOWN);
  EXPECT_EQ(ZM740Inf.GlobalInt & GINT_PHY_CHANGE, static_cast<UINT32>(GINT_PHY_CHANGE));
}

TEST_F(DriverFixture, ClearMacInterruptNamesTheRegisterBlockAndTouchesNothing)
{
  Open();
  models->mac.SetPhy(true, 0x2100);
  EXPECT_EQ(ClearMacInterrupt(), 0x00406000u);
  EXPECT_EQ(models->log.size(), 0u);
  EXPECT_TRUE(models->mac.LineHigh());  // the pending PHY change is still there
}

TEST_F(DriverFixture, CloseResetsTheMacAndLeavesTheRings)
{
  Open(2);
  ethctl_close();
  EXPECT_EQ(MacWrites(), (WriteList{{ETH_MAC_CTRL, 4}}));
  EXPECT_EQ(Word(RxDescriptor(), ETHCTL_DES_STATUS), 0x80000000u);
  EXPECT_EQ(Word(TxDescriptor(1), ETHCTL_DES_NEXT), TxDescriptor(0));
}

}  // namespace
