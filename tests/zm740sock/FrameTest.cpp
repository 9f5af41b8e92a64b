// The frame with the MAC double behind it: init, main task, the MAC interrupt
// and the hardware addresses of hosts on the link.
#include "NetFixture.h"

#include "lwip/etharp.h"
#include "lwip/prot/ethernet.h"

#include <cstring>
#include <vector>

namespace {

class FrameTest : public NetFixture {};

TEST_F(FrameTest, InitFillsTheInformationRecordAndClearsTheSlots)
{
  // Stale values, so that the zeros checked below show that Start cleared them.
  SocketInf[2].IntFlags = 0x10;
  ZM740Inf.GlobalInt = GINT_UNREACH;
  Start(kEightSockets);
  EXPECT_EQ(std::memcmp(ZM740Inf.LocalAddr, kDeviceIp, 4), 0);
  const std::uint8_t mask[4] = {255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(ZM740Inf.SubnetMask, mask, 4), 0);
  EXPECT_EQ(SocketInf[2].IntFlags, 0u);
  EXPECT_EQ(ZM740Inf.GlobalInt, 0u);
  EXPECT_EQ(ip4_addr_get_u32(netif_ip4_addr(&ZM740NetIf)), PP_HTONL(LWIP_MAKEU32(192, 168, 1, 10)));
}

TEST_F(FrameTest, InitWithoutMaskStoresTheDefault)
{
  const std::uint8_t mac[6] = {2, 0, 0, 0, 0, 0x10};
  ZM740NET_Init(kDeviceIp, kDeviceIp, nullptr, mac);
  const std::uint8_t expected[4] = {255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(ZM740Inf.SubnetMask, expected, 4), 0);
}

TEST_F(FrameTest, MainTaskBeforeInitTouchesNothing)
{
  TheWire().toDevice.push_back(Frame(60, 0xFF));
  // Counted rather than assumed to be one, since other frames may already be waiting.
  const std::size_t waiting = TheWire().toDevice.size();
  ZM740Inf.Ready = 0;
  ZM740NET_MainTask();
  EXPECT_EQ(TheWire().toDevice.size(), waiting);
  ZM740Inf.Ready = 1;
  ZM740NET_MainTask();
  EXPECT_TRUE(TheWire().toDevice.empty());
}

TEST_F(FrameTest, PhyStatusComesFromTheMacInterrupt)
{
  EXPECT_EQ(ZM740NET_GetPHYStatus(), 0);
  // The interrupt fetches the report. Reading the status does not use it up, so the second read
  // gives the same value.
  TheWire().phyReport = PHY_STAT_100_FULL;
  ZM740NET_ETHIsr();
  EXPECT_EQ(ZM740NET_GetPHYStatus(), PHY_STAT_100_FULL);
  EXPECT_EQ(ZM740NET_GetPHYStatus(), PHY_STAT_100_FULL);
  EXPECT_EQ(ZM740NET_GetGlobalInt() & GINT_PHY_CHANGE, GINT_PHY_CHANGE);
}

// The ARP requests the device sent since `from`, by the address each asks for.
std::vector<std::uint32_t> ArpRequestsSince(std::size_t from)
{
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  std::vector<std::uint32_t> asked;
  for (std::size_t i = from; i < sent.size(); ++i) {
    const Frame &frame = sent[i];
    if (frame[12] != 0x08 || frame[13] != 0x06) continue;
    std::uint32_t target;
    std::memcpy(&target, &frame[SIZEOF_ETH_HDR + 24], 4);
    asked.push_back(target);
  }
  return asked;
}

std::uint32_t Word(const std::uint8_t *bytes)
{
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

struct ResolveCase {
  const char *name;
  std::uint8_t addr[4];
  bool null;
  std::uint8_t result;
  bool asked;  // an ARP request for addr went out
};

const ResolveCase kResolveCases[] = {
    {"null", {}, true, NET_ERR_BAD_ARGUMENT, false},
    {"any", {0, 0, 0, 0}, false, NET_ERR_BAD_ARGUMENT, false},
    {"broadcast", {255, 255, 255, 255}, false, NET_ERR_BAD_ARGUMENT, false},
    {"subnet broadcast", {192, 168, 1, 255}, false, NET_ERR_BAD_ARGUMENT, false},
    {"multicast", {239, 1, 2, 3}, false, NET_ERR_BAD_ARGUMENT, false},
    {"unknown peer", {192, 168, 1, 20}, false, NET_ERR_SEND_FAILED, true},
    {"nobody there", {192, 168, 1, 99}, false, NET_ERR_SEND_FAILED, true},
};

class ResolveTest : public NetFixture, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTest, AsksOnlyForAHostItDoesNotKnow)
{
  const ResolveCase &c = GetParam();
  etharp_cleanup_netif(&ZM740NetIf);  // nothing known yet
  const std::size_t from = TheWire().sentByDevice.size();
  EXPECT_EQ(ZM740NET_ResolveHwAddr(c.null ? nullptr : c.addr), c.result);
  EXPECT_EQ(ArpRequestsSince(from), c.asked ? std::vector<std::uint32_t>{Word(c.addr)} : std::vector<std::uint32_t>{});
  EXPECT_EQ(ZM740Inf.ArpFailed, 0u) << "not a send's failure";
  Pump();
}

INSTANTIATE_TEST_SUITE_P(Addresses, ResolveTest, ::testing::ValuesIn(kResolveCases), CaseName<ResolveCase>);

TEST_F(FrameTest, ResolveFindsTheAnswerToItsRequestAndAsksNoMore)
{
  etharp_cleanup_netif(&ZM740NetIf);
  ASSERT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_ERR_SEND_FAILED);
  Pump();  // the peer answers; the main task takes the answer in
  const std::size_t from = TheWire().sentByDevice.size();
  EXPECT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_OK);
  EXPECT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_OK);
  EXPECT_EQ(TheWire().sentByDevice.size(), from);
}

TEST_F(FrameTest, ResolveBeforeInitSendsNothing)
{
  const std::size_t from = TheWire().sentByDevice.size();
  ZM740Inf.Ready = 0;
  EXPECT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_ERR_NOT_OPEN);
  ZM740Inf.Ready = 1;
  EXPECT_EQ(TheWire().sentByDevice.size(), from);
}

}  // namespace
