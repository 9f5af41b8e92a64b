// Datagram sends over the wire: UDP and raw packets cut to one frame each,
// result codes and *len, unresolved next hops, sockets bound to any address,
// and the arguments every send refuses.
#include "NetFixture.h"
#include "SendData.h"

#include "lwip/etharp.h"
#include "lwip/prot/ethernet.h"
#include "lwip/prot/ip.h"
#include "lwip/stats.h"
#include "netif/ethernet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kRawProtocol = 253;
constexpr std::uint16_t kDevicePort = 6000;
constexpr std::uint16_t kPeerPort = 6001;
constexpr std::uint16_t kServerPort = 8001;  // a TCP socket's peer among the arguments' targets
const std::uint8_t kNobody[4] = {192, 168, 1, 77};  // on the subnet; answers no ARP
const std::uint8_t kBroadcast[4] = {255, 255, 255, 255};
const std::uint8_t kMulticast[4] = {224, 0, 0, 99};

// --- Frames on the wire ---

constexpr std::size_t kIpAt = SIZEOF_ETH_HDR;
constexpr std::size_t kUdpAt = kIpAt + IP_HLEN;

bool IsIp(const Frame &frame, std::uint8_t protocol)
{
  return frame.size() >= kUdpAt && frame[12] == 0x08 && frame[13] == 0x00 && frame[kIpAt + 9] == protocol;
}

std::size_t FramesSince(std::size_t from, std::uint8_t protocol)
{
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  return std::size_t(std::count_if(sent.begin() + from, sent.end(), [&](const Frame &f) { return IsIp(f, protocol); }));
}

std::uint16_t Port(const Frame &frame, std::size_t at)
{
  return std::uint16_t(frame[at] << 8 | frame[at + 1]);
}

// --- Datagrams on the peer's side ---

struct Inbox {
  std::vector<Bytes> packets;
};

void UdpArrives(void *arg, struct udp_pcb *, struct pbuf *p, const ip_addr_t *, u16_t)
{
  Bytes bytes(p->tot_len);
  pbuf_copy_partial(p, bytes.data(), p->tot_len, 0);
  static_cast<Inbox *>(arg)->packets.push_back(bytes);
  pbuf_free(p);
}

u8_t RawArrives(void *arg, struct raw_pcb *, struct pbuf *p, const ip_addr_t *)
{
  const u16_t header = u16_t((static_cast<const std::uint8_t *>(p->payload)[0] & 0x0F) * 4);
  Bytes bytes(p->tot_len - header);
  pbuf_copy_partial(p, bytes.data(), u16_t(bytes.size()), header);
  static_cast<Inbox *>(arg)->packets.push_back(bytes);
  pbuf_free(p);
  return 1;
}

class DatagramFixture : public NetFixture {
 protected:
  void TearDown() override
  {
    // lwIP lists no raw block for EndPeer to find: the fixture ends its own.
    if (peerRaw_ != nullptr) raw_remove(peerRaw_);
    peerRaw_ = nullptr;
    NetFixture::TearDown();
  }
  void PeerHearsUdp(std::uint16_t port)
  {
    struct udp_pcb *pcb = udp_new();
    ip_addr_t address;
    ZM740IpFromBytes(&address, kPeerIp);
    ASSERT_EQ(udp_bind(pcb, &address, port), ERR_OK);
    udp_recv(pcb, UdpArrives, &inbox_);
  }
  void PeerHearsRaw()
  {
    peerRaw_ = raw_new(kRawProtocol);
    ip_addr_t address;
    ZM740IpFromBytes(&address, kPeerIp);
    ASSERT_EQ(raw_bind(peerRaw_, &address), ERR_OK);
    raw_recv(peerRaw_, RawArrives, &inbox_);
  }
  // The socket, and the peer listening for what it sends.
  std::uint8_t DatagramSocket(std::uint32_t protocol, const std::uint8_t *remote)
  {
    if (protocol == PROTO_IP_RAW) {
      PeerHearsRaw();
      return Create(Template(PROTO_IP_RAW, kRawProtocol, remote, 0));
    }
    PeerHearsUdp(kPeerPort);
    return Create(Template(PROTO_UDP, kDevicePort, remote, kPeerPort));
  }

  Inbox inbox_;
  struct raw_pcb *peerRaw_ = nullptr;
};

// --- One frame per packet ---

struct SplitCase {
  const char *name;
  std::uint32_t protocol;
  bool persistent;
  std::uint32_t length;
  std::vector<std::uint32_t> packets;
};

void PrintTo(const SplitCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendSplitTest : public DatagramFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SendSplitTest, PacketsOfOneFrameEach)
{
  const SplitCase &c = GetParam();
  Start(kEightSockets | (c.persistent ? kPersistentSend : 0));
  ASSERT_EQ(ZM740Inf.ModeFlags & MODE_PERSISTENT_SEND, c.persistent ? unsigned(MODE_PERSISTENT_SEND) : 0u);
  const std::uint8_t id = DatagramSocket(c.protocol, kPeerIp);
  Pump();  // ARP answered
  const Bytes data = Pattern(c.length, 1);
  std::uint32_t len = c.length;
  EXPECT_EQ(ZM740NET_SocketSend(id, data.data(), &len), NET_OK);
  Pump();

  std::uint32_t total = 0;
  for (std::uint32_t size : c.packets) total += size;
  EXPECT_EQ(len, total);
  ASSERT_EQ(inbox_.packets.size(), c.packets.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < c.packets.size(); ++i) {
    EXPECT_TRUE(SameBytes(inbox_.packets[i], Slice(data, at, c.packets[i]))) << "packet " << i;
    at += c.packets[i];
  }
  EXPECT_EQ(SocketInf[id].IntFlags, 0u);
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SendSplitTest,
                         ::testing::Values(SplitCase{"UdpOnePass", PROTO_UDP, false, 3000, {1472}},
                                           SplitCase{"UdpPersistent", PROTO_UDP, true, 3000, {1472, 1472, 56}},
                                           SplitCase{"UdpPersistentExactFrames", PROTO_UDP, true, 2944, {1472, 1472}},
                                           SplitCase{"RawOnePass", PROTO_IP_RAW, false, 1481, {1480}},
                                           SplitCase{"RawPersistent", PROTO_IP_RAW, true, 1481, {1480, 1}}),
                         [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

// --- Next hop not resolved: dropped, never queued ---

struct HopCase {
  const char *name;
  bool sendTo;
  const std::uint8_t *remote;  // the socket's RemoteAddr
  bool arpFirst;  // Pump before the send: ARP for RemoteAddr answered
  const std::uint8_t *to;  // SendTo's address
  std::uint8_t code;
  std::uint32_t len;
  std::uint32_t bits;
};

void PrintTo(const HopCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendNextHopTest : public DatagramFixture, public ::testing::WithParamInterface<HopCase> {};

TEST_P(SendNextHopTest, UnresolvedIsFailedAndNeverLeaves)
{
  const HopCase &c = GetParam();
  PeerHearsUdp(kPeerPort);
  // SendTo names the peer's port: the socket's own (9) would be refused.
  const std::uint8_t id = Create(Template(PROTO_UDP, kDevicePort, c.remote, c.sendTo ? 9 : kPeerPort));
  if (c.arpFirst) Pump();
  const std::size_t from = TheWire().sentByDevice.size();
  const Bytes data = Pattern(500, 2);
  std::uint32_t len = 500;
  const std::uint8_t code = c.sendTo ? ZM740NET_SocketUdpSendTo(id, data.data(), &len, c.to, kPeerPort)
                                     : ZM740NET_SocketSend(id, data.data(), &len);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(len, c.len);
  EXPECT_EQ(SocketInf[id].IntFlags, c.bits);
  Pump();
  Elapse(3000);
  const std::size_t delivered = c.code == NET_OK ? 1 : 0;
  EXPECT_EQ(FramesSince(from, IP_PROTO_UDP), delivered);
  ASSERT_EQ(inbox_.packets.size(), delivered);
  if (delivered != 0) {
    EXPECT_TRUE(SameBytes(inbox_.packets[0], data));
  }
  if (c.to == kPeerIp) {
    // The peer did answer ARP: the datagram was dropped, not left waiting.
    ip4_addr_t peer;
    ZM740IpFromBytes(&peer, kPeerIp);
    struct eth_addr *hardware;
    const ip4_addr_t *entry;
    EXPECT_GE(etharp_find_addr(&ZM740NetIf, &peer, &hardware, &entry), 0);
  }
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(
    Hops, SendNextHopTest,
    ::testing::Values(
        HopCase{"SendToThePeer", true, kPeerIp, true, kPeerIp, NET_OK, 500, 0},
        HopCase{"SendToNobody", true, kPeerIp, true, kNobody, NET_ERR_SEND_FAILED, 0, SINT_TIMEOUT},
        HopCase{"SendToBeforeArpAnswers", true, kPeerIp, false, kPeerIp, NET_ERR_SEND_FAILED, 0, SINT_TIMEOUT},
        HopCase{"SendToThePeerFromAnySocket", true, kNobody, false, kPeerIp, NET_ERR_SEND_FAILED, 0, SINT_TIMEOUT},
        HopCase{"SendToNobodyPlain", false, kNobody, true, kNobody, NET_ERR_SEND_FAILED, 0, 0},
        HopCase{"SendBeforeArpAnswers", false, kPeerIp, false, kPeerIp, NET_ERR_SEND_FAILED, 0, 0},
        HopCase{"SendToThePeerPlain", false, kPeerIp, true, kPeerIp, NET_OK, 500, 0}),
    [](const ::testing::TestParamInfo<HopCase> &info) { return std::string(info.param.name); });

// --- A persistent send failing at a later packet ---

// The device's frames leave as usual, but the ARP cache is emptied after the
// first one: the next packet of the same call finds its next hop unresolved.
netif_linkoutput_fn DeviceLinkOutput;
int FramesBeforeForgetting;

err_t ForgetNextHops(struct netif *netif, struct pbuf *p)
{
  const err_t result = DeviceLinkOutput(netif, p);
  if (--FramesBeforeForgetting == 0) etharp_cleanup_netif(netif);
  return result;
}

struct MidwayCase {
  const char *name;
  std::uint32_t protocol;
  bool sendTo;
  std::uint32_t sentBytes;
  std::uint32_t bits;
};

void PrintTo(const MidwayCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendMidwayTest : public DatagramFixture, public ::testing::WithParamInterface<MidwayCase> {};

TEST_P(SendMidwayTest, LenCountsThePacketsThatWentOut)
{
  const MidwayCase &c = GetParam();
  Start(kEightSockets | kPersistentSend);
  const std::uint8_t id = DatagramSocket(c.protocol, kPeerIp);
  Pump();
  const Bytes data = Pattern(4000, 3);
  std::uint32_t len = 4000;
  DeviceLinkOutput = ZM740NetIf.linkoutput;
  FramesBeforeForgetting = 1;
  ZM740NetIf.linkoutput = ForgetNextHops;
  const std::uint8_t code = c.sendTo ? ZM740NET_SocketUdpSendTo(id, data.data(), &len, kPeerIp, kPeerPort)
                                     : ZM740NET_SocketSend(id, data.data(), &len);
  ZM740NetIf.linkoutput = DeviceLinkOutput;
  EXPECT_EQ(code, NET_ERR_SEND_FAILED);
  EXPECT_EQ(len, c.sentBytes);
  EXPECT_EQ(SocketInf[id].IntFlags, c.bits);
  Pump();
  Elapse(1000);
  ASSERT_EQ(inbox_.packets.size(), 1u);
  EXPECT_TRUE(SameBytes(inbox_.packets[0], Slice(data, 0, c.sentBytes)));
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Sends, SendMidwayTest,
                         ::testing::Values(MidwayCase{"UdpSendTo", PROTO_UDP, true, 1472, SINT_TIMEOUT},
                                           MidwayCase{"UdpPlain", PROTO_UDP, false, 1472, 0},
                                           MidwayCase{"Raw", PROTO_IP_RAW, false, 1480, SINT_TIMEOUT}),
                         [](const ::testing::TestParamInfo<MidwayCase> &info) { return std::string(info.param.name); });

// --- Sockets bound to any address ---

struct AnyCase {
  const char *name;
  const std::uint8_t *remote;
  std::uint8_t mac[6];
};

void PrintTo(const AnyCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendAnyBoundTest : public DatagramFixture, public ::testing::WithParamInterface<AnyCase> {};

TEST_P(SendAnyBoundTest, PlainSendGoesToRemoteAddrAndPort)
{
  const AnyCase &c = GetParam();
  const std::uint8_t id = Create(Template(PROTO_UDP, kDevicePort, c.remote, 6100));
  ASSERT_TRUE(ip_addr_isany(&static_cast<struct udp_pcb *>(SocketInf[id].ConnPcb)->local_ip));
  Pump();
  const std::size_t from = TheWire().sentByDevice.size();
  const Bytes data = Pattern(20, 4);
  std::uint32_t len = 20;
  ASSERT_EQ(ZM740NET_SocketSend(id, data.data(), &len), NET_OK);
  EXPECT_EQ(len, 20u);
  ASSERT_EQ(FramesSince(from, IP_PROTO_UDP), 1u);
  const Frame &frame = TheWire().sentByDevice.back();
  EXPECT_TRUE(std::equal(c.mac, c.mac + 6, frame.begin()));
  EXPECT_TRUE(std::equal(c.remote, c.remote + 4, frame.begin() + kIpAt + 16));
  EXPECT_TRUE(std::equal(kDeviceIp, kDeviceIp + 4, frame.begin() + kIpAt + 12));
  EXPECT_EQ(Port(frame, kUdpAt), kDevicePort);
  EXPECT_EQ(Port(frame, kUdpAt + 2), 6100);
  EXPECT_TRUE(SameBytes(Bytes(frame.begin() + kUdpAt + 8, frame.end()), data));
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Remotes, SendAnyBoundTest,
                         ::testing::Values(AnyCase{"Broadcast", kBroadcast, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                           AnyCase{"Multicast", kMulticast, {0x01, 0x00, 0x5E, 0x00, 0x00, 99}}),
                         [](const ::testing::TestParamInfo<AnyCase> &info) { return std::string(info.param.name); });

TEST_F(DatagramFixture, SendTwoSocketsShareALocalPort)
{
  std::uint8_t listenerRing[100] = {};
  std::uint8_t unicastRing[100] = {};
  ZM740SocketRecord listener =
      Template(PROTO_UDP, kDevicePort, kBroadcast, kPeerPort, listenerRing, sizeof listenerRing);
  ZM740SocketRecord unicast = Template(PROTO_UDP, kDevicePort, kPeerIp, kPeerPort, unicastRing, sizeof unicastRing);
  std::uint8_t first = 0xFF, second = 0xFF;
  ASSERT_EQ(ZM740NET_SocketCreat(&first, &listener), NET_OK);
  ASSERT_EQ(ZM740NET_SocketCreat(&second, &unicast), NET_OK);
  ASSERT_NE(first, second);
  Pump();

  struct udp_pcb *peer = udp_new();
  ip_addr_t from, broadcast, device;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&broadcast, kBroadcast);
  ZM740IpFromBytes(&device, kDeviceIp);
  ASSERT_EQ(udp_bind(peer, &from, kPeerPort), ERR_OK);
  const auto peerSends = [&](const ip_addr_t *to, const char *text) {
    struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, u16_t(std::strlen(text)), PBUF_RAM);
    pbuf_take(p, text, u16_t(std::strlen(text)));
    EXPECT_EQ(udp_sendto(peer, p, to, kDevicePort), ERR_OK);
    pbuf_free(p);
    Pump();
  };
  peerSends(&broadcast, "to all");
  EXPECT_EQ(SocketInf[first].RingCount, 6u);
  EXPECT_EQ(SocketInf[second].RingCount, 6u);
  EXPECT_EQ(std::memcmp(listenerRing, "to all", 6), 0);
  EXPECT_EQ(std::memcmp(unicastRing, "to all", 6), 0);

  peerSends(&device, "to one");
  EXPECT_EQ(SocketInf[second].RingCount, 12u);
  EXPECT_EQ(std::memcmp(unicastRing + 6, "to one", 6), 0);
  EndEverything();
}

// --- Argument errors ---

enum class Entry { Send, SendTo, Tcp, Udp, Raw };
enum class Target { Udp, Raw, Tcp, ProtocolOne, Free, PastTable, FarOut };
constexpr std::int64_t kUntouched = -1;
constexpr std::int64_t kUnchecked = -2;

struct ArgCase {
  const char *name;
  Entry entry;
  Target target;
  std::uint32_t length;
  bool nullData;
  bool nullLen;
  bool nullAddr;
  std::uint8_t code;
  std::int64_t lenAfter;
};

void PrintTo(const ArgCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendArgumentTest : public NetFixture, public ::testing::WithParamInterface<ArgCase> {
 protected:
  void SetUp() override
  {
    NetFixture::SetUp();
    udp_ = Create(Template(PROTO_UDP, kDevicePort, kPeerIp, kPeerPort));
    raw_ = Create(Template(PROTO_IP_RAW, kRawProtocol, kPeerIp, 0));
    tcp_ = Create(Template(PROTO_TCP, 7000, kPeerIp, kServerPort));
    other_ = Create(Template(PROTO_UDP, kDevicePort + 1, kPeerIp, kPeerPort));
    SocketInf[other_].Protocol = 1;
    // An open UDP record just past the table: only a send that reads beyond
    // SocketNum would find it.
    SocketInf[SocketNum] = SocketInf[udp_];
    Pump();  // ARP answered: whatever a send lets out reaches the wire at once
  }
  void TearDown() override
  {
    SocketInf[other_].Protocol = PROTO_UDP;
    std::memset(&SocketInf[SocketNum], 0, sizeof SocketInf[SocketNum]);
    for (std::uint8_t id : {udp_, raw_, tcp_, other_}) EXPECT_EQ(ZM740NET_SocketClose(id, 0), NET_OK) << int(id);
    NetFixture::TearDown();
  }
  std::uint8_t Index(Target target) const
  {
    switch (target) {
      case Target::Udp:
        return udp_;
      case Target::Raw:
        return raw_;
      case Target::Tcp:
        return tcp_;
      case Target::ProtocolOne:
        return other_;
      case Target::Free:
        return 5;
      case Target::PastTable:
        return SocketNum;
      case Target::FarOut:
        return 255;
    }
    return 0;
  }

  std::uint8_t udp_ = 0, raw_ = 0, tcp_ = 0, other_ = 0;
};

std::uint8_t Call(Entry entry, std::uint8_t index, const std::uint8_t *data, std::uint32_t *len,
                  const std::uint8_t *addr)
{
  switch (entry) {
    case Entry::Send:
      return ZM740NET_SocketSend(index, data, len);
    case Entry::SendTo:
      return ZM740NET_SocketUdpSendTo(index, data, len, addr, kPeerPort);
    case Entry::Tcp:
      return SocketTcpSend(index, data, len);
    case Entry::Udp:
      return SocketUdpSend(index, data, len);
    case Entry::Raw:
      return SocketIPRawSend(index, data, len);
  }
  return 0xEE;
}

TEST_P(SendArgumentTest, RefusedWithoutSendingOrRaisingBits)
{
  const ArgCase &c = GetParam();
  ASSERT_EQ(SocketInf[Index(Target::Free)].State, unsigned(SOCK_FREE));
  static const Bytes data = Pattern(100, 5);
  const std::size_t from = TheWire().sentByDevice.size();
  std::uint32_t len = c.length;
  const std::uint8_t code = Call(c.entry, Index(c.target), c.nullData ? nullptr : data.data(),
                                 c.nullLen ? nullptr : &len, c.nullAddr ? nullptr : kPeerIp);
  EXPECT_EQ(code, c.code);
  if (c.lenAfter == kUntouched) {
    EXPECT_EQ(len, c.length);
  } else if (c.lenAfter >= 0) {
    EXPECT_EQ(len, std::uint32_t(c.lenAfter));
  }
  Pump();
  EXPECT_EQ(TheWire().sentByDevice.size(), from);
  for (std::uint8_t index = 0; index <= SocketNum; ++index) {
    EXPECT_EQ(SocketInf[index].IntFlags, 0u) << unsigned(index);
  }
}

constexpr std::uint8_t kBad = NET_ERR_BAD_ARGUMENT;
constexpr std::uint8_t kClosed = NET_ERR_NOT_OPEN;

INSTANTIATE_TEST_SUITE_P(
    Cases, SendArgumentTest,
    ::testing::Values(ArgCase{"SendPastTable", Entry::Send, Target::PastTable, 10, false, false, false, kBad,
                              kUnchecked},
                      ArgCase{"SendFarOut", Entry::Send, Target::FarOut, 10, false, false, false, kBad, kUnchecked},
                      ArgCase{"SendToPastTable", Entry::SendTo, Target::PastTable, 10, false, false, false, kBad, 0},
                      ArgCase{"SendToFarOut", Entry::SendTo, Target::FarOut, 10, false, false, false, kBad, 0},
                      ArgCase{"TcpPastTable", Entry::Tcp, Target::PastTable, 10, false, false, false, kBad, kUnchecked},
                      ArgCase{"UdpPastTable", Entry::Udp, Target::PastTable, 10, false, false, false, kBad, kUnchecked},
                      ArgCase{"RawPastTable", Entry::Raw, Target::PastTable, 10, false, false, false, kBad, kUnchecked},
                      ArgCase{"SendNullLen", Entry::Send, Target::Udp, 0, false, true, false, kBad, kUnchecked},
                      ArgCase{"SendToNullLen", Entry::SendTo, Target::Udp, 0, false, true, false, kBad, kUnchecked},
                      ArgCase{"TcpNullLen", Entry::Tcp, Target::Tcp, 0, false, true, false, kBad, kUnchecked},
                      ArgCase{"UdpNullLen", Entry::Udp, Target::Udp, 0, false, true, false, kBad, kUnchecked},
                      ArgCase{"RawNullLen", Entry::Raw, Target::Raw, 0, false, true, false, kBad, kUnchecked},
                      ArgCase{"SendToNullAddr", Entry::SendTo, Target::Udp, 10, false, false, true, kBad, 0},
                      ArgCase{"SendUdpLengthZero", Entry::Send, Target::Udp, 0, false, false, false, kBad, 0},
                      ArgCase{"SendRawLengthZero", Entry::Send, Target::Raw, 0, false, false, false, kBad, 0},
                      ArgCase{"SendTcpLengthZero", Entry::Send, Target::Tcp, 0, false, false, false, kBad, 0},
                      ArgCase{"SendToLengthZero", Entry::SendTo, Target::Udp, 0, false, false, false, kBad, 0},
                      ArgCase{"SendUdpNullData", Entry::Send, Target::Udp, 10, true, false, false, kBad, 0},
                      ArgCase{"SendRawNullData", Entry::Send, Target::Raw, 10, true, false, false, kBad, 0},
                      ArgCase{"SendTcpNullData", Entry::Send, Target::Tcp, 10, true, false, false, kBad, 0},
                      ArgCase{"SendToNullData", Entry::SendTo, Target::Udp, 10, true, false, false, kBad, 0},
                      ArgCase{"SendFreeSlot", Entry::Send, Target::Free, 10, false, false, false, kClosed, 0},
                      ArgCase{"SendToFreeSlot", Entry::SendTo, Target::Free, 10, false, false, false, kClosed, 0},
                      ArgCase{"TcpFreeSlot", Entry::Tcp, Target::Free, 10, false, false, false, kClosed, 0},
                      ArgCase{"UdpFreeSlot", Entry::Udp, Target::Free, 10, false, false, false, kClosed, 0},
                      ArgCase{"RawFreeSlot", Entry::Raw, Target::Free, 10, false, false, false, kClosed, 0},
                      ArgCase{"SendOtherProtocol", Entry::Send, Target::ProtocolOne, 10, false, false, false,
                              NET_ERR_SEND_FAILED, kUntouched},
                      ArgCase{"SendToTcpSocket", Entry::SendTo, Target::Tcp, 10, false, false, false, kClosed, 0},
                      ArgCase{"SendToRawSocket", Entry::SendTo, Target::Raw, 10, false, false, false, kClosed, 0},
                      ArgCase{"UdpOnTcpSocket", Entry::Udp, Target::Tcp, 10, false, false, false, kClosed, 0},
                      ArgCase{"RawOnUdpSocket", Entry::Raw, Target::Udp, 10, false, false, false, kClosed, 0},
                      ArgCase{"TcpOnUdpSocket", Entry::Tcp, Target::Udp, 10, false, false, false, kClosed, 0},
                      ArgCase{"TcpNotConnected", Entry::Tcp, Target::Tcp, 10, false, false, false, kClosed, 0}),
    [](const ::testing::TestParamInfo<ArgCase> &info) { return std::string(info.param.name); });

}  // namespace
