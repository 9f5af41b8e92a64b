// Unreachable reports, unresolved sends, echo answers and the disconnect bit, over the wire.
#include "NetFixture.h"

#include "lwip/inet_chksum.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/ip.h"

#include <algorithm>
#include <cstring>

namespace {

class EventsTest : public NetFixture {};

// The report of the peer about our datagram from port 6000 to its port 9999.
void ExpectPortUnreachableFromThePeer()
{
  // The address is compared as it lies in memory, in network order, while the two ports are plain
  // host-order numbers.
  std::uint32_t peer;
  std::memcpy(&peer, kPeerIp, 4);
  EXPECT_EQ(ZM740Inf.UnreachArg1, 3u);
  EXPECT_EQ(ZM740Inf.UnreachArg2, peer);
  EXPECT_EQ(ZM740Inf.UnreachArg3, 9999u);
  EXPECT_EQ(ZM740Inf.UnreachArg4, 6000u);
}

TEST_F(EventsTest, DisconnectClosesTheAlternateBlock)
{
  // A bound block sits in lwIP's tcp_bound_pcbs, so the empty list at the end shows that the block
  // in AltPcb was closed. The record is a local one, outside SocketInf.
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
  ExpectPortUnreachableFromThePeer();
  EndEverything();
}

// 0xFA means the datagram did not go out: not now, and not later when the
// next hop answers ARP.
TEST_F(EventsTest, UnresolvedUdpSendIsFlaggedAndDropped)
{
  const std::uint8_t id = Create(Template(PROTO_UDP, 6000, kPeerIp, 9));  // ARP asked, not yet answered
  const std::size_t sent = TheWire().sentByDevice.size();
  std::uint32_t len = 4;
  EXPECT_EQ(ZM740NET_SocketSend(id, reinterpret_cast<const std::uint8_t *>("ping"), &len), NET_ERR_SEND_FAILED);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(ZM740Inf.ArpFailed, 1u);
  EXPECT_EQ(SocketInf[id].IntFlags, 0u);  // the plain send raises no bit
  Pump();
  for (std::size_t i = sent; i < TheWire().sentByDevice.size(); ++i) {
    const Frame &frame = TheWire().sentByDevice[i];
    EXPECT_FALSE(frame.size() > 23 && frame[12] == 0x08 && frame[13] == 0x00 && frame[23] == IP_PROTO_UDP) << i;
  }

  len = 4;
  EXPECT_EQ(ZM740NET_SocketSend(id, reinterpret_cast<const std::uint8_t *>("ping"), &len), NET_OK);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(ZM740Inf.ArpFailed, 0u);
  EndEverything();
}

// A port-unreachable report from the peer about our datagram 6000 -> 9999,
// as an Ethernet frame with every checksum right; `change` spoils it.
constexpr std::size_t kIp = 14;
constexpr std::size_t kIcmp = kIp + 20;
// Outer IP header, ICMP header, then the refused datagram's IP header and its first 8 bytes, here
// the whole UDP header: 56 bytes, or 70 with the Ethernet header.
constexpr std::size_t kReportLength = 20 + 8 + 20 + 8;

// The field lies inside the summed range, so it must be zero while the sum is taken. inet_chksum
// returns the sum ready for the wire, hence the plain copy without a byte swap.
void Checksum(Frame &frame, std::size_t at, std::size_t length, std::size_t field)
{
  frame[field] = frame[field + 1] = 0;
  const u16_t sum = inet_chksum(&frame[at], u16_t(length));
  std::memcpy(&frame[field], &sum, 2);
}

Frame UnreachableFrame(void (*change)(Frame &))
{
  Frame frame(kIp + kReportLength);
  std::memcpy(&frame[0], ZM740NetIf.hwaddr, 6);
  const std::uint8_t peerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x20};
  std::memcpy(&frame[6], peerMac, 6);
  frame[12] = 0x08;
  const std::uint8_t ip[20] = {0x45, 0, 0, kReportLength, 0, 0, 0, 0, 64, IP_PROTO_ICMP};
  std::memcpy(&frame[kIp], ip, sizeof ip);
  std::memcpy(&frame[kIp + 12], kPeerIp, 4);
  std::memcpy(&frame[kIp + 16], kDeviceIp, 4);
  frame[kIcmp] = 3;
  frame[kIcmp + 1] = 3;
  const std::uint8_t refused[28] = {0x45, 0, 0, 32, 0, 0, 0, 0,         64,          IP_PROTO_UDP, 0,           0, 0,
                                    0,    0, 0, 0,  0, 0, 0, 6000 >> 8, 6000 & 0xFF, 9999 >> 8,    9999 & 0xFF, 0, 12};
  std::memcpy(&frame[kIcmp + 8], refused, sizeof refused);
  std::memcpy(&frame[kIcmp + 8 + 12], kDeviceIp, 4);
  std::memcpy(&frame[kIcmp + 8 + 16], kPeerIp, 4);
  if (change != nullptr) change(frame);
  return frame;
}

// The ICMP sum covers what the IP length claims, 56 - 20 = 36 bytes here, so later padding stays
// out of it. The minimum keeps the sum inside the frame when the header claims more than is there.
void Seal(Frame &frame)
{
  const std::size_t total = std::size_t(frame[kIp + 2]) << 8 | frame[kIp + 3];
  Checksum(frame, kIcmp, std::min(total, frame.size() - kIp) - 20, kIcmp + 2);
  Checksum(frame, kIp, 20, kIp + 10);
}

struct ReportCase {
  const char *name;
  void (*change)(Frame &);
  bool reported;
};

void PrintTo(const ReportCase &c, std::ostream *out)
{
  *out << c.name;
}

class UnreachableReportTest : public NetFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(UnreachableReportTest, OnlyWhatLwipWouldTakeInIsReported)
{
  Pump();
  TheWire().toDevice.push_back(UnreachableFrame(GetParam().change));
  Pump();
  const bool reported = (ZM740NET_GetGlobalInt() & GINT_UNREACH) != 0;
  EXPECT_EQ(reported, GetParam().reported);
  if (reported) ExpectPortUnreachableFromThePeer();
}

INSTANTIATE_TEST_SUITE_P(
    Frames, UnreachableReportTest,
    ::testing::Values(ReportCase{"Intact", [](Frame &f) { Seal(f); }, true},
                      // Ethernet pads short frames: the bytes past the IP length are no part of the report.
                      ReportCase{"PaddedFrame",
                                 [](Frame &f) {
                                   Seal(f);
                                   f.resize(f.size() + 10, 0xEE);
                                 },
                                 true},
                      ReportCase{"BadHeaderChecksum",
                                 [](Frame &f) {
                                   Seal(f);
                                   f[kIp + 10] ^= 1;
                                 },
                                 false},
                      ReportCase{"BadIcmpChecksum",
                                 [](Frame &f) {
                                   Seal(f);
                                   f[kIcmp + 2] ^= 1;
                                 },
                                 false},
                      ReportCase{"FirstFragment",
                                 [](Frame &f) {
                                   f[kIp + 6] = 0x20;
                                   Seal(f);
                                 },
                                 false},
                      ReportCase{"LaterFragment",
                                 [](Frame &f) {
                                   f[kIp + 7] = 1;
                                   Seal(f);
                                 },
                                 false},
                      ReportCase{"LengthPastTheFrame",
                                 [](Frame &f) {
                                   Seal(f);
                                   f[kIp + 3] += 4;
                                   Checksum(f, kIp, 20, kIp + 10);
                                 },
                                 false}),
    [](const ::testing::TestParamInfo<ReportCase> &info) { return std::string(info.param.name); });

std::size_t EchoRepliesSince(std::size_t from)
{
  std::size_t replies = 0;
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  for (std::size_t i = from; i < sent.size(); ++i) {
    if (sent[i].size() > 34 && sent[i][12] == 0x08 && sent[i][13] == 0x00 && sent[i][23] == 1 && sent[i][34] == 0)
      ++replies;
  }
  return replies;
}

void PingDevice()
{
  struct raw_pcb *pcb = raw_new(IP_PROTO_ICMP);
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  // Bound to the peer's address so that the request carries it as source and the answer goes back
  // there.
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
    // Bit 13 is the ping switch and the 8 is the number of sockets.
    Start(8 | (ping << 13));
    Pump();
    PingDevice();
    // Taken after the request is sent but before the Pump that delivers it, so only the device's
    // answer can count.
    const std::size_t from = TheWire().sentByDevice.size();
    Pump();
    EXPECT_EQ(EchoRepliesSince(from), ping);
  }
}

}  // namespace
