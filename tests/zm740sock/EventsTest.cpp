// Unreachable reports, unresolved sends, echo answers and the disconnect bit, over the wire.
#include "NetBench.h"

#include "lwip/inet_chksum.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/ip.h"

#include <cstring>

namespace {

class EventsTest : public NetBench {};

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
