// The frame with the MAC double behind it: init, main task and the MAC interrupt.
#include "NetBench.h"

#include <cstring>

namespace {

// The bench has already started the library once, so these tests spoil or repeat that start, or
// put frames and a PHY report on the MAC double, and then look at what the library took in.
class FrameTest : public NetBench {};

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

}  // namespace
