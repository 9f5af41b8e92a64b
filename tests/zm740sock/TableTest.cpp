#include "NetFixture.h"

#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/ethernet.h"

#include <cstring>

namespace {

class TableTest : public NetFixture {};

// Compares addresses only and never reads through pcb, so it can still be asked about a block that
// lwIP has already released.
bool InList(struct tcp_pcb *list, const void *pcb)
{
  for (; list != nullptr; list = list->next) {
    if (list == pcb) return true;
  }
  return false;
}

TEST_F(TableTest, CreateWithoutFreeSlotFails)
{
  Start(0);
  std::uint8_t id = 9;
  ZM740SocketRecord tmpl = Template(PROTO_UDP, 5000, kPeerIp, 5000);
  EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_ERR_NO_FREE_SOCKET);
  EXPECT_EQ(id, 0);

  Start(2);
  Create(Template(PROTO_UDP, 5000, kPeerIp, 5000));
  Create(Template(PROTO_UDP, 5001, kPeerIp, 5000));
  EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_ERR_NO_FREE_SOCKET);
  EXPECT_EQ(id, 0);
  EndEverything();
}

TEST_F(TableTest, CreateWithUnknownProtocolKeepsTheSlotFree)
{
  for (int i = 0; i < 3; ++i) Create(Template(PROTO_UDP, std::uint16_t(5000 + i), kPeerIp, 5000));
  std::uint8_t id = 0;
  ZM740SocketRecord tmpl = Template(1, 5000, kPeerIp, 5000);
  EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_ERR_BAD_PROTOCOL);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(SocketInf[3].State, unsigned(SOCK_FREE));
  EndEverything();
}

TEST_F(TableTest, TcpCreateNamesOneBoundBlockTwice)
{
  std::uint8_t ring[64];
  ZM740SocketRecord tmpl = Template(PROTO_TCP, 7000, kPeerIp, 80, ring, sizeof ring);
  std::uint8_t id = 0xFF;
  ASSERT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_OK);
  const ZM740SocketRecord &slot = SocketInf[id];
  EXPECT_EQ(id, 0);
  EXPECT_NE(slot.ConnPcb, nullptr);
  EXPECT_EQ(slot.ConnPcb, slot.AltPcb);
  EXPECT_EQ(slot.State, unsigned(SOCK_OPEN));
  EXPECT_EQ(slot.RingWrite, ring);
  EXPECT_EQ(slot.RingRead, ring);
  EXPECT_EQ(tmpl.ConnPcb, slot.ConnPcb);
  EXPECT_EQ(tmpl.State, unsigned(SOCK_OPEN));
  const struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(slot.ConnPcb);
  EXPECT_EQ(pcb->local_port, 7000);
  EXPECT_EQ(pcb->callback_arg, &slot);
  EndEverything();
}

TEST_F(TableTest, TcpCreateOnAPortInUseReportsTheBindError)
{
  Create(Template(PROTO_TCP, 7000, kPeerIp, 80));
  std::uint8_t id = 0;
  ZM740SocketRecord tmpl = Template(PROTO_TCP, 7000, kPeerIp, 80);
  EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), ErrorEncode(-11));  // address in use
  EXPECT_EQ(id, 1);
  EXPECT_EQ(SocketInf[1].State, unsigned(SOCK_FREE));
  EndEverything();
}

struct UdpCase {
  std::uint8_t remote[4];
  bool connected;
};

const UdpCase kUdpCases[] = {
    {{255, 255, 255, 255}, false}, {{0, 0, 0, 0}, false},
    {{239, 1, 2, 3}, false},       {{192, 168, 1, 255}, false},  // the subnet's broadcast
    {{192, 168, 1, 20}, true},
};

TEST_F(TableTest, UdpCreateBindsToAnyForGroupAddresses)
{
  std::uint16_t port = 6000;
  for (const UdpCase &c : kUdpCases) {
    SCOPED_TRACE(int(c.remote[0]));
    const std::uint8_t id = Create(Template(PROTO_UDP, port, c.remote, 9));
    const struct udp_pcb *pcb = static_cast<struct udp_pcb *>(SocketInf[id].ConnPcb);
    EXPECT_EQ(pcb->local_port, port);
    EXPECT_EQ((pcb->flags & UDP_FLAGS_CONNECTED) != 0, c.connected);
    EXPECT_EQ(ip4_addr_isany(&pcb->local_ip), !c.connected);
    ++port;
  }
  EndEverything();
}

// LocalPort names the port the socket is bound to: the one asked for, or,
// when 0 was asked, the one lwIP chose; a raw socket's is its protocol.
struct BoundPortCase {
  const char *name;
  std::uint32_t protocol;
  std::uint16_t asked;
};

const BoundPortCase kBoundPortCases[] = {
    {"tcp port given", PROTO_TCP, 7000}, {"tcp port chosen", PROTO_TCP, 0},   {"udp port given", PROTO_UDP, 6000},
    {"udp port chosen", PROTO_UDP, 0},   {"raw protocol", PROTO_IP_RAW, 253},
};

class BoundPort : public NetFixture, public ::testing::WithParamInterface<BoundPortCase> {};

std::uint16_t BlockPort(std::uint32_t protocol, const void *block)
{
  if (protocol == PROTO_TCP) return static_cast<const struct tcp_pcb *>(block)->local_port;
  if (protocol == PROTO_UDP) return static_cast<const struct udp_pcb *>(block)->local_port;
  return static_cast<const struct raw_pcb *>(block)->protocol;
}

TEST_P(BoundPort, IsWhatCreateWritesToLocalPort)
{
  const BoundPortCase &c = GetParam();
  ZM740SocketRecord tmpl = Template(c.protocol, c.asked, kPeerIp, 9);
  std::uint8_t id = 0xFF;
  ASSERT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_OK);
  const ZM740SocketRecord &slot = SocketInf[id];
  const std::uint16_t bound = BlockPort(c.protocol, slot.ConnPcb);
  EXPECT_NE(bound, 0);
  if (c.asked != 0) {
    EXPECT_EQ(bound, c.asked);
  } else {
    EXPECT_GE(bound, 0xC000) << "lwIP's range of ports it hands out";
  }
  EXPECT_EQ(slot.LocalPort, bound);
  EXPECT_EQ(tmpl.LocalPort, bound);
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Sockets, BoundPort, ::testing::ValuesIn(kBoundPortCases), CaseName<BoundPortCase>);

TEST_F(TableTest, CreateAsksForTheHardwareAddress)
{
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  const std::size_t from = sent.size();
  Create(Template(PROTO_UDP, 6000, kPeerIp, 9));
  Create(Template(PROTO_TCP, 7000, kPeerIp, 9));
  std::vector<std::uint32_t> asked;
  for (std::size_t i = from; i < sent.size(); ++i) {
    const Frame &frame = sent[i];
    if (frame[12] == 0x08 && frame[13] == 0x06) {
      std::uint32_t target;
      std::memcpy(&target, &frame[SIZEOF_ETH_HDR + 24], 4);
      asked.push_back(target);
    }
  }
  std::uint32_t peer, device;
  std::memcpy(&peer, kPeerIp, 4);
  std::memcpy(&device, kDeviceIp, 4);
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{peer, device}));
  EndEverything();
}

TEST_F(TableTest, CloseChecksIndexAndState)
{
  EXPECT_EQ(ZM740NET_SocketClose(SocketNum, 0), NET_ERR_BAD_ARGUMENT);
  EXPECT_EQ(ZM740NET_SocketClose(0, 0), NET_ERR_NOT_OPEN);
  // Create refuses protocol 1, so the record is made by hand. The close refuses it as well and
  // leaves it open, hence the reset at the end.
  SocketInf[1].State = SOCK_OPEN;
  SocketInf[1].Protocol = 1;
  EXPECT_EQ(ZM740NET_SocketClose(1, 0), NET_ERR_CLOSE_TYPE);
  SocketInf[1] = {};
}

TEST_F(TableTest, CloseOfAFreshTcpSocketReleasesItsBlock)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 80));
  void *pcb = SocketInf[id].ConnPcb;
  ASSERT_TRUE(InList(tcp_bound_pcbs, pcb));
  EXPECT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);
  EXPECT_FALSE(InList(tcp_bound_pcbs, pcb));
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].ConnPcb, nullptr);
}

TEST_F(TableTest, PoolEntriesInUseFollowTheBlocksAndComeBack)
{
  const std::uint32_t before = ZM740NET_PoolEntriesInUse();
  const std::uint8_t tcp = Create(Template(PROTO_TCP, 7000, kPeerIp, 80));
  EXPECT_EQ(ZM740NET_PoolEntriesInUse(), before + 1);  // its block
  const std::uint8_t udp = Create(Template(PROTO_UDP, 7001, kPeerIp, 9));
  EXPECT_EQ(ZM740NET_PoolEntriesInUse(), before + 2);
  EXPECT_EQ(ZM740NET_SocketClose(tcp, 0), NET_OK);
  EXPECT_EQ(ZM740NET_SocketClose(udp, 0), NET_OK);
  EXPECT_EQ(ZM740NET_PoolEntriesInUse(), before);
}

TEST_F(TableTest, CloseOfUdpAndRawKeepsTheRing)
{
  std::uint8_t ring[32];
  for (std::uint32_t protocol : {PROTO_UDP, PROTO_IP_RAW}) {
    const std::uint8_t id = Create(Template(protocol, 253, kPeerIp, 9, ring, sizeof ring));
    // Pretends three unread bytes are waiting. They must still be described by the record after
    // the close, when only block and state are gone.
    SocketInf[id].RingCount = 3;
    SocketInf[id].RingWrite = ring + 3;
    EXPECT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);
    EXPECT_EQ(SocketInf[id].ConnPcb, nullptr);
    EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
    EXPECT_EQ(SocketInf[id].RingStart, ring);
    EXPECT_EQ(SocketInf[id].RingWrite, ring + 3);
    EXPECT_EQ(SocketInf[id].RingCount, 3u);
  }
}

TEST_F(TableTest, NewConnectionsTakeKeepAliveTimingFromTheRecord)
{
  KeepLiveCfg = {3000, 1000, 4};  // as the application sets it after init
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 80));
  const struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb);
  EXPECT_EQ(pcb->keep_idle, 3000u);
  EXPECT_EQ(pcb->keep_intvl, 1000u);
  EXPECT_EQ(pcb->keep_cnt, 4u);
  EndEverything();
}

TEST_F(TableTest, IpCloseRemovesTheInterfaceOnly)
{
  const std::uint8_t id = Create(Template(PROTO_UDP, 6000, kPeerIp, 9));
  ZM740IPClose();
  struct netif *netif;
  bool listed = false;
  NETIF_FOREACH(netif) listed = listed || netif == &ZM740NetIf;
  EXPECT_FALSE(listed);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  EndEverything();
}

TEST_F(TableTest, SecondInitReleasesTheBlocksOfTheFirst)
{
  std::uint8_t ring[64];
  Create(Template(PROTO_UDP, 6000, kPeerIp, 9, ring, sizeof ring));
  Create(Template(PROTO_IP_RAW, 253, kPeerIp, 0, ring, sizeof ring));
  Create(Template(PROTO_TCP, 7000, kPeerIp, 80));
  PeerListen(8000);
  ConnectToPeer(Create(Template(PROTO_TCP, 7001, kPeerIp, 8000)), 8000);
  Start(kEightSockets);
  EXPECT_EQ(udp_pcbs, nullptr);
  EXPECT_EQ(tcp_bound_pcbs, nullptr);
  for (struct tcp_pcb *pcb = tcp_active_pcbs; pcb != nullptr; pcb = pcb->next) EXPECT_NE(pcb->local_port, 7001);
  for (std::uint8_t index = 0; index < SocketNum; ++index) EXPECT_EQ(SocketInf[index].State, unsigned(SOCK_FREE));
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), 0);
  EndEverything();
}

TEST_F(TableTest, LookupPrefersTheConnectionBlock)
{
  int block = 0;
  // The lookup only compares pointers, so the address of a local will do. Both entries are cleared
  // before the test ends, or the table would keep a pointer to a dead variable.
  SocketInf[1].AltPcb = &block;
  SocketInf[4].ConnPcb = &block;
  std::uint8_t found = 0;
  EXPECT_EQ(ZM740FileCorrectTCBPcb(&block, &found), 1);
  // Slot 1 comes first in the table but matches only by AltPcb. The answer 4 shows that a ConnPcb
  // match anywhere wins.
  EXPECT_EQ(found, 4);
  SocketInf[4].ConnPcb = nullptr;
  EXPECT_EQ(ZM740FileCorrectTCBPcb(&block, &found), 1);
  // 0x81 is slot 1 with the top bit set, the mark of a match through AltPcb. Callers must mask
  // that bit before using the number as an index.
  EXPECT_EQ(found, 0x81);
  EXPECT_EQ(ZM740FileCorrectTCBPcb(&block, nullptr), 1);
  EXPECT_EQ(ZM740FileCorrectTCBPcb(nullptr, &found), 0);
  SocketInf[1].AltPcb = nullptr;
  EXPECT_EQ(ZM740FileCorrectTCBPcb(&block, &found), 0);
}

TEST_F(TableTest, SlotTakenAgainNoLongerHearsItsOldConnection)
{
  std::uint8_t ring[256];
  PeerListen(8000);
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000, ring, sizeof ring));
  ConnectToPeer(id, 8000);
  struct tcp_pcb *old = static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb);
  EXPECT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);  // the close goes on in lwIP

  std::uint8_t fresh[64];
  const std::uint8_t again = Create(Template(PROTO_UDP, 6000, kPeerIp, 9, fresh, sizeof fresh));
  ASSERT_EQ(again, id);
  EXPECT_EQ(old->callback_arg, nullptr);
  tcp_write(Accepted(), "stale", 5, TCP_WRITE_FLAG_COPY);
  tcp_output(Accepted());
  Elapse(300);  // acknowledged (delayed) and dropped: the old connection goes on ending in order
  ASSERT_NE(Accepted(), nullptr);
  EXPECT_EQ(Accepted()->unacked, nullptr);
  EXPECT_EQ(SocketInf[id].RingCount, 0u);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  EXPECT_EQ(SocketInf[id].IntFlags, 0u);
  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].IntFlags, 0u);  // the old block's end is not the new socket's
  EndEverything();
}

}  // namespace
