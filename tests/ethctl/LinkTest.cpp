// The link down and back: the MAC takes no frame while the PHY has no link,
// so the driver's frame stays in its descriptor and the layer gives it up
// (counted) when the next one comes; the PHY change reports the link back and
// the frame the ring still holds goes out, then new ones as before.
#include "LayerFixture.h"

#include "EthernetIrq.h"
#include "MacDma.h"
#include "TickTimer.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::uint16_t kLinkDropsControl = 0x2100;  // the control word the PHY keeps while down

std::vector<std::uint8_t> Frame(std::size_t length, std::uint8_t fill)
{
  return std::vector<std::uint8_t>(length, fill);
}

// Takes the link down and lets the interrupt report it.
void TakeLinkDown(sim::MacModel &mac)
{
  mac.SetPhy(false, kLinkDropsControl);
  ethctl_isr(0);
  EXPECT_EQ(ZM740Inf.PhyStatus, static_cast<UINT32>(PHY_STAT_LINK_DOWN));
  ZM740Inf.GlobalInt = 0;
}

TEST_F(DriverFixture, WithTheLinkDownTheMacTakesNoFrameAndRaisesNoTransmitDone)
{
  Open(2);
  TakeLinkDown(models->mac);
  const std::vector<std::uint8_t> frame = Frame(60, 0x3C);
  std::copy(frame.begin(), frame.end(), ZM740NetifDmaArea()->tx_buffers[0]);
  ethctl_xmit(TxBuffer(), 60);
  for (int step = 0; step < 3; ++step) EXPECT_FALSE(models->mac.Service()) << "no work while nothing can be sent";
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(Word(TxDescriptor(0), ETHCTL_DES_STATUS), TXD_OWN) << "the descriptor left the DMA";
  EXPECT_FALSE(models->mac.LineHigh()) << "an event for a frame not sent";
  EXPECT_EQ(ethctl_control->tx_cur, TxDescriptor(0));
  EXPECT_EQ(SuccessPackets, 1u);
}

struct LinkBackCase {
  const char *name;
  std::uint16_t control;  // the PHY's control word with the link back
  UINT8 code;
  std::uint32_t framesWhileDown;  // the last one stays in the ring
};

class LinkBack : public DriverFixture, public ::testing::WithParamInterface<LinkBackCase> {};

TEST_P(LinkBack, ReportsThePhyChangeAndTheFrameStillInTheRingGoesOut)
{
  const LinkBackCase c = GetParam();
  Open(2);
  TakeLinkDown(models->mac);
  const std::uint32_t stops = models->mac.TransmitStops();
  std::vector<std::uint8_t> last;
  for (std::uint32_t n = 0; n < c.framesWhileDown; ++n) {
    last = Frame(60 + n, static_cast<std::uint8_t>(0xA0 + n));
    std::copy(last.begin(), last.end(), ZM740NetifDmaArea()->tx_buffers[0]);
    ethctl_xmit(TxBuffer(), static_cast<UINT32>(last.size()));  // into a descriptor the DMA still holds: a new ring
    models->mac.Service();
  }
  EXPECT_EQ(models->mac.TransmitStops(), stops + c.framesWhileDown - 1);
  ASSERT_TRUE(sent.empty());

  models->mac.SetPhy(true, c.control);
  ASSERT_TRUE(models->mac.LineHigh());
  ethctl_isr(0);
  EXPECT_EQ(ZM740Inf.PhyStatus, static_cast<UINT32>(c.code));
  EXPECT_EQ(ZM740Inf.GlobalInt & GINT_PHY_CHANGE, static_cast<UINT32>(GINT_PHY_CHANGE));
  EXPECT_EQ((R32_ETH_MAC_CTRL & RB_ETH_FULL_DUPLEX) != 0, (c.control & MII_BMCR_FULL_DUPLEX) != 0);
  EXPECT_EQ((R32_ETH_MAC_CTRL & RB_ETH_SPEED_100) != 0, (c.control & MII_BMCR_SPEED_100) != 0);

  models->mac.Service();  // the demand made while down still stands
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], last);
  ASSERT_TRUE(models->mac.LineHigh());
  ethctl_isr(0);
  EXPECT_EQ(SuccessPackets, 0u);
  EXPECT_EQ(ethctl_control->tx_cur, TxDescriptor(1));

  const std::vector<std::uint8_t> next = Frame(70, 0x5E);
  std::copy(next.begin(), next.end(), ZM740NetifDmaArea()->tx_buffers[0]);
  ethctl_xmit(TxBuffer(), static_cast<UINT32>(next.size()));
  models->mac.Service();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], next);
}

INSTANTIATE_TEST_SUITE_P(Settings, LinkBack,
                         ::testing::Values(LinkBackCase{"OneFrame100Full", 0x2100, PHY_STAT_100_FULL, 1},
                                           LinkBackCase{"TwoFrames10Half", 0x0000, PHY_STAT_10_HALF, 2},
                                           LinkBackCase{"ThreeFrames100Half", 0x2000, PHY_STAT_100_HALF, 3}),
                         [](const ::testing::TestParamInfo<LinkBackCase> &info) {
                           return std::string(info.param.name);
                         });

// With the MAC's DMA and the interrupt running on their own and the clock
// ticking: the layer waits its while for the first frame, gives it up and
// hands the second over; that one goes out when the link is back, without
// another poll demand.
TEST_F(Layer, WithTheDmaRunningTheFrameHeldWhileTheLinkWasDownGoesOutWhenItIsBack)
{
  OpenPort();
  const std::vector<std::uint8_t> first = Frame(60, 0xA1), second = Frame(64, 0xB2);
  const auto waitFor = [](auto condition) {
    for (int ms = 0; ms < 5000 && !condition(); ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  };
  bool ownedWhileDown = false, reportedDown = false, reportedBack = false, sentBack = false;
  {
    sim::MacDma dma(models->mac);
    sim::ConnectEthernetIrq(models->mac, ZM740NET_ETHIsr);
    StartSlowClock();
    models->mac.SetPhy(false, kLinkDropsControl);
    reportedDown = waitFor([] { return ZM740Inf.PhyStatus == PHY_STAT_LINK_DOWN; });
    Transmit(first);
    Transmit(second);
    ownedWhileDown = (Word(ethctl_control->tx_cur, ETHCTL_DES_STATUS) & TXD_OWN) != 0 && SuccessPackets == 1;
    models->mac.SetPhy(true, 0x2100);
    reportedBack = waitFor([] { return ZM740Inf.PhyStatus == PHY_STAT_100_FULL; });
    sentBack = waitFor([] { return SuccessPackets == 0; });
    sim::StopTickTimer();
    sim::DisconnectEthernetIrq(models->mac);
  }
  EXPECT_TRUE(reportedDown);
  EXPECT_TRUE(ownedWhileDown) << "the second frame left the ring with the link down";
  EXPECT_TRUE(reportedBack);
  EXPECT_TRUE(sentBack) << "no transmit-done with the link back";
  EXPECT_EQ(sent, std::vector<std::vector<std::uint8_t>>{second});
  EXPECT_EQ(Counters().tx_given_up, 1u);
}

// The library on the driver: a UDP socket sends to a resolved peer. While the
// link is down every send returns (each frame given up after the layer's
// wait, with the clock standing still here) and none reaches the wire.
class LibraryOnTheLink : public Layer {
 protected:
  static constexpr UINT8 kIp[4] = {10, 77, 0, 2};
  static constexpr UINT8 kPeerIp[4] = {10, 77, 0, 1};
  static constexpr UINT8 kMask[4] = {255, 255, 255, 0};
  static constexpr UINT8 kMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x42};
  static constexpr UINT8 kPeerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
  static constexpr UINT16 kPort = 7000;
  static constexpr std::size_t kUdpPayloadAt = 14 + 20 + 8;  // Ethernet, IPv4 and UDP headers

  void SetUp() override
  {
    Layer::SetUp();
    if (HasFatalFailure()) return;
    const ZM740CfgRecord cfg = {kRxBufSize, 1460, 0, 0, 0};
    ZM740NET_ConfigLIB(&cfg);
    ZM740NETConfig = 4 | 4 << 5 | 4 << 9;  // sockets, receive and transmit entries
    ZM740NET_Init(kIp, kPeerIp, kMask, kMac);
    Drain();  // the address announced
    ASSERT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_ERR_SEND_FAILED);
    Drain();
    std::vector<std::uint8_t> reply = Arp(2, kPeerMac, kPeerIp, kMac, kIp);
    reply.resize(60, 0);  // the shortest frame on the wire
    Arrive(reply);
    ZM740NET_MainTask();
    ASSERT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_OK);
    ZM740SocketRecord socket = {};
    socket.Protocol = PROTO_UDP;
    socket.LocalPort = kPort;
    socket.RingStart = ring;
    socket.RingSize = sizeof ring;
    std::copy(kPeerIp, kPeerIp + 4, socket.RemoteAddr);
    ASSERT_EQ(ZM740NET_SocketCreat(&id, &socket), NET_OK);
    Drain();  // the socket asks for its peer's address once more
    sent.clear();
  }

  // A datagram of `length` bytes of `fill`, sent; the MAC is left alone.
  std::vector<std::uint8_t> Send(std::size_t length, std::uint8_t fill)
  {
    const std::vector<std::uint8_t> data(length, fill);
    UINT32 len = static_cast<UINT32>(length);
    EXPECT_EQ(ZM740NET_SocketUdpSendTo(id, data.data(), &len, kPeerIp, kPort), NET_OK);
    EXPECT_EQ(len, length);
    return data;
  }

  // The datagrams on the wire, in order.
  std::vector<std::vector<std::uint8_t>> Datagrams() const
  {
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (const auto &frame : sent) datagrams.emplace_back(frame.begin() + kUdpPayloadAt, frame.end());
    return datagrams;
  }

  UINT8 id = 0;
  UINT8 ring[256];
};

TEST_F(LibraryOnTheLink, SendsWhileTheLinkIsDownReturnAndAreGivenUpCountedThenFlowWhenItIsBack)
{
  const std::vector<std::uint8_t> before = Send(20, 0x11);
  Drain();
  ASSERT_EQ(Datagrams(), (std::vector<std::vector<std::uint8_t>>{before}));

  models->mac.SetPhy(false, kLinkDropsControl);
  ethctl_isr(0);
  EXPECT_EQ(ZM740NET_GetGlobalInt() & GINT_PHY_CHANGE, GINT_PHY_CHANGE);
  EXPECT_EQ(ZM740NET_GetPHYStatus(), PHY_STAT_LINK_DOWN);

  constexpr std::uint32_t kWhileDown = 3;
  std::vector<std::uint8_t> held;
  for (std::uint32_t n = 0; n < kWhileDown; ++n) {
    held = Send(30 + n, static_cast<std::uint8_t>(0x20 + n));
    Drain();
    ZM740NET_MainTask();
  }
  EXPECT_EQ(sent.size(), 1u) << "a frame reached the wire with the link down";
  EXPECT_EQ(Word(ethctl_control->tx_cur, ETHCTL_DES_STATUS), TXD_OWN) << "the last frame left the ring";
  EXPECT_EQ(Counters().tx_given_up, kWhileDown - 1) << "every frame but the one still in the ring given up";

  models->mac.SetPhy(true, 0x2100);
  Drain();  // the PHY change and the frame the ring held
  EXPECT_EQ(ZM740NET_GetGlobalInt() & GINT_PHY_CHANGE, GINT_PHY_CHANGE);
  EXPECT_EQ(ZM740NET_GetPHYStatus(), PHY_STAT_100_FULL);
  const std::vector<std::uint8_t> after = Send(40, 0x44);
  Drain();
  EXPECT_EQ(Datagrams(), (std::vector<std::vector<std::uint8_t>>{before, held, after}));
  EXPECT_EQ(Counters().tx_given_up, kWhileDown - 1);
}

}  // namespace
