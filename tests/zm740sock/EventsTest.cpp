#include "NetBench.h"

#include "ZM740GlobalBits.h"
#include "lwip/inet_chksum.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/ip.h"

#include <cstring>

namespace {

class EventsTest : public NetBench {};

struct Encoding {
  INT8 error;
  std::uint8_t code;
};

const Encoding kEncodings[] = {{0, 0x00}, {-1, 0x11}, {-7, 0x17}, {-10, 0x1A}, {-15, 0x1F}, {-16, 0x19}, {-128, 0x19}};

TEST(ErrorEncodeTest, MapsLwipErrorsToResultCodes)
{
  for (const Encoding &e : kEncodings) EXPECT_EQ(ErrorEncode(e.error), e.code) << int(e.error);
}

struct Translation {
  err_t lwip;
  INT8 older;
};

const Translation kTranslations[] = {
    {ERR_OK, 0},      {ERR_MEM, -1},  {ERR_ABRT, -5}, {ERR_RST, -6},         {ERR_CLSD, -7},
    {ERR_CONN, -8},   {ERR_VAL, -9},  {ERR_ARG, -10}, {ERR_USE, -11},        {ERR_ISCONN, -13},
    {ERR_INPROGRESS, -14}, {ERR_WOULDBLOCK, -1}, {ERR_ALREADY, -14},
};

TEST(LwipErrorTest, TranslatesToTheOlderNumbering)
{
  for (const Translation &t : kTranslations) EXPECT_EQ(ZM740LwipErr13(t.lwip), t.older) << int(t.lwip);
  EXPECT_EQ(ErrorEncode(ZM740LwipErr13(ERR_CLSD)), NET_ERR_NOT_OPEN);
  EXPECT_EQ(ErrorEncode(ZM740LwipErr13(ERR_ARG)), NET_ERR_BAD_ARGUMENT);
}

struct Raise {
  std::uint32_t before, type, after;
};

const Raise kRaises[] = {
    {0x04, 0x08, 0x0C}, {0x00, 0x01, 0x01}, {0x00, 0x02, 0x02}, {0x01, 0x40, 0x41},
    {0x04, 0x20, 0x04}, {0x04, 0x80, 0x04}, {0x104, 0x04, 0x04}, {0x00, 0x10, 0x10},
};

TEST(SocketBitsTest, RaisesOnlyKnownBits)
{
  for (const Raise &r : kRaises) {
    ZM740SocketRecord sock = {};
    sock.IntFlags = r.before;
    ZM740ScokedIntHandle(&sock, r.type);
    EXPECT_EQ(sock.IntFlags, r.after) << r.type;
  }
}

TEST_F(EventsTest, DisconnectClosesTheAlternateBlock)
{
  struct tcp_pcb *pcb = tcp_new();
  ip_addr_t any = {};
  ASSERT_EQ(tcp_bind(pcb, &any, 7100), ERR_OK);
  ZM740SocketRecord sock = {};
  sock.AltPcb = pcb;
  ZM740ScokedIntHandle(&sock, SINT_DISCONNECT);
  EXPECT_EQ(sock.IntFlags, unsigned(SINT_DISCONNECT));
  EXPECT_EQ(tcp_bound_pcbs, nullptr);
}

TEST_F(EventsTest, SocketBitsAreReadOnce)
{
  SocketInf[2].IntFlags = SINT_CONNECT | SINT_RECV;
  EXPECT_EQ(ZM740NET_GetSocketInt(2), SINT_CONNECT | SINT_RECV);
  EXPECT_EQ(ZM740NET_GetSocketInt(2), 0);
  SocketInf[SocketNum].IntFlags = SINT_RECV;
  EXPECT_EQ(ZM740NET_GetSocketInt(SocketNum), 0);
  EXPECT_EQ(SocketInf[SocketNum].IntFlags, unsigned(SINT_RECV));
  SocketInf[SocketNum].IntFlags = 0;
}

TEST_F(EventsTest, SocketSummaryFollowsPendingSlots)
{
  SocketInf[3].IntFlags = SINT_DISCONNECT;  // a free slot still counts
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), GINT_SOCKET);
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), GINT_SOCKET);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), GINT_SOCKET);
  EXPECT_EQ(ZM740Inf.GlobalInt, 0u);
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), GINT_SOCKET);
  ZM740NET_GetSocketInt(3);
  ZM740NET_GetGlobalInt();
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), 0);
}

TEST_F(EventsTest, PhyChangeRaisedAfterTheReadSurvivesTheClear)
{
  SocketInf[0].IntFlags = SINT_RECV;
  const std::uint8_t seen = ZM740NET_QueryGlobalInt();
  ZM740EtherNetIsr(PHY_STAT_LINK_DOWN);  // the interrupt strikes between read and clear
  ZM740GlobalIntClear(seen);
  EXPECT_EQ(ZM740Inf.GlobalInt, unsigned(GINT_PHY_CHANGE));
  SocketInf[0].IntFlags = 0;
  EXPECT_EQ(ZM740NET_GetGlobalInt(), GINT_PHY_CHANGE);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), 0);
}

TEST_F(EventsTest, LaterUnreachableReportWins)
{
  LwipUnreachPort(1, 2, 3, 4);
  LwipUnreachPort(5, 6, 7, 8);
  EXPECT_EQ(ZM740Inf.UnreachArg1, 5u);
  EXPECT_EQ(ZM740Inf.UnreachArg2, 6u);
  EXPECT_EQ(ZM740Inf.UnreachArg3, 7u);
  EXPECT_EQ(ZM740Inf.UnreachArg4, 8u);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), GINT_UNREACH);
}

TEST_F(EventsTest, PortUnreachableFromThePeerIsReported)
{
  std::uint8_t ring[64];
  const std::uint8_t id = Create(Template(PROTO_UDP, 6000, kPeerIp, 9999, ring, sizeof ring));
  Pump();  // ARP answered
  struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, 4, PBUF_RAM);
  ASSERT_EQ(udp_send(static_cast<struct udp_pcb *>(SocketInf[id].ConnPcb), p), ERR_OK);
  pbuf_free(p);
  Pump();  // the peer has no socket on 9999 and answers port unreachable
  EXPECT_EQ(ZM740NET_GetGlobalInt() & GINT_UNREACH, GINT_UNREACH);
  std::uint32_t peer;
  std::memcpy(&peer, kPeerIp, 4);
  EXPECT_EQ(ZM740Inf.UnreachArg1, 3u);
  EXPECT_EQ(ZM740Inf.UnreachArg2, peer);
  EXPECT_EQ(ZM740Inf.UnreachArg3, 9999u);
  EXPECT_EQ(ZM740Inf.UnreachArg4, 6000u);
}

TEST_F(EventsTest, UnresolvedUdpSendIsFlagged)
{
  const std::uint8_t stranger[4] = {192, 168, 1, 77};
  const std::uint8_t id = Create(Template(PROTO_UDP, 6000, stranger, 9));
  ZM740Inf.ArpFailed = 0;
  struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, 4, PBUF_RAM);
  udp_send(static_cast<struct udp_pcb *>(SocketInf[id].ConnPcb), p);
  pbuf_free(p);
  EXPECT_EQ(ZM740Inf.ArpFailed, 1u);

  const std::uint8_t known = Create(Template(PROTO_UDP, 6001, kPeerIp, 9));
  Pump();
  ZM740Inf.ArpFailed = 0;
  p = pbuf_alloc(PBUF_TRANSPORT, 4, PBUF_RAM);
  udp_send(static_cast<struct udp_pcb *>(SocketInf[known].ConnPcb), p);
  pbuf_free(p);
  EXPECT_EQ(ZM740Inf.ArpFailed, 0u);
}

std::size_t EchoRepliesSince(std::size_t from)
{
  std::size_t replies = 0;
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  for (std::size_t i = from; i < sent.size(); ++i) {
    if (sent[i].size() > 34 && sent[i][12] == 0x08 && sent[i][13] == 0x00 && sent[i][23] == 1 && sent[i][34] == 0) ++replies;
  }
  return replies;
}

void PingDevice()
{
  struct raw_pcb *pcb = raw_new(IP_PROTO_ICMP);
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  raw_bind(pcb, &from);
  struct pbuf *p = pbuf_alloc(PBUF_IP, 8, PBUF_RAM);
  std::uint8_t echo[8] = {8, 0, 0, 0, 0, 1, 0, 1};
  const u16_t sum = inet_chksum(echo, sizeof echo);
  std::memcpy(echo + 2, &sum, 2);
  pbuf_take(p, echo, sizeof echo);
  raw_sendto(pcb, p, &to);
  pbuf_free(p);
  raw_remove(pcb);
}

TEST_F(EventsTest, EchoIsAnsweredOnlyWhenPingIsEnabled)
{
  for (std::uint32_t ping : {0u, 1u}) {
    Start(8 | (ping << 13));
    Pump();
    PingDevice();
    const std::size_t from = TheWire().sentByDevice.size();
    Pump();
    EXPECT_EQ(EchoRepliesSince(from), ping);
  }
}

}  // namespace
