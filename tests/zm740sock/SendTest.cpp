// Sends over the wire: datagrams cut to one frame each, result codes and
// *len, unresolved next hops, and TCP data handed over by copy or by reference.
#include "NetFixture.h"

#include "lwip/etharp.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/ethernet.h"
#include "lwip/prot/ip.h"
#include "lwip/stats.h"
#include "netif/ethernet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPersistent = 1u << 25;  // sets MODE_PERSISTENT_SEND
constexpr std::uint8_t kRawProtocol = 253;
constexpr std::uint16_t kDevicePort = 6000;
constexpr std::uint16_t kPeerPort = 6001;
constexpr std::uint16_t kServerPort = 8001;
const std::uint8_t kNobody[4] = {192, 168, 1, 77};  // on the subnet; answers no ARP
const std::uint8_t kBroadcast[4] = {255, 255, 255, 255};
const std::uint8_t kMulticast[4] = {224, 0, 0, 99};

// Since 7 * 256 is 0 modulo 256, the pattern would repeat every 256 bytes without the `i >> 8`
// term, and data shifted by 256 would pass as equal. With seed 1, byte 0 is 1 and byte 256 is 2.
Bytes Pattern(std::size_t length, std::uint8_t seed)
{
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = std::uint8_t(i * 7 + seed + (i >> 8));
  return bytes;
}

::testing::AssertionResult SameBytes(const Bytes &got, const Bytes &want)
{
  // The sizes must match first, because std::mismatch with three iterators reads as far into
  // `want` as `got` is long.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " bytes, not " << want.size();
  }
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
  if (diff.first != got.end()) {
    const std::size_t at = std::size_t(diff.first - got.begin());
    return ::testing::AssertionFailure() << "byte " << at << " is " << int(got[at]) << ", not " << int(want[at]);
  }
  return ::testing::AssertionSuccess();
}

// `from + length` must not exceed the size; there is no check here.
Bytes Slice(const Bytes &bytes, std::size_t from, std::size_t length)
{
  return Bytes(bytes.begin() + from, bytes.begin() + from + length);
}

// --- Frames on the wire ---

constexpr std::size_t kIpAt = SIZEOF_ETH_HDR;
// The UDP header starts at 14 + 20 = 34 when the IP header has no options, which the helpers below
// assume.
constexpr std::size_t kUdpAt = kIpAt + IP_HLEN;

bool IsIp(const Frame &frame, std::uint8_t protocol)
{
  // The size test comes first and guards the indexing. Bytes 12 and 13 hold the Ethernet type,
  // 0x0800 for IPv4, and byte 9 of the IP header holds the protocol.
  return frame.size() >= kUdpAt && frame[12] == 0x08 && frame[13] == 0x00 && frame[kIpAt + 9] == protocol;
}

// `from` is a size of `sentByDevice` taken earlier, so frames sent before that moment are left
// out. It must not exceed the present size.
std::size_t FramesSince(std::size_t from, std::uint8_t protocol)
{
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  return std::size_t(std::count_if(sent.begin() + from, sent.end(), [&](const Frame &f) { return IsIp(f, protocol); }));
}

std::uint16_t Port(const Frame &frame, std::size_t at)
{
  // Ports are in network order: bytes 0x17 0x70 give 6000.
  return std::uint16_t(frame[at] << 8 | frame[at + 1]);
}

// The first `count` frames the device sent, into the peer (as Pump does).
void DeliverToPeer(std::size_t count)
{
  Wire &wire = TheWire();
  // A `count` larger than the queue just empties it; frames beyond `count` stay queued for a later
  // delivery.
  for (; count != 0 && !wire.toPeer.empty(); --count) {
    const Frame frame = wire.toPeer.front();
    wire.toPeer.pop_front();
    struct pbuf *p = pbuf_alloc(PBUF_RAW, u16_t(frame.size()), PBUF_POOL);
    if (p == nullptr) {
      ADD_FAILURE() << "no pool buffer for a frame to the peer";
      return;
    }
    pbuf_take(p, frame.data(), u16_t(frame.size()));
    // The input function takes over the buffer when it returns ERR_OK. On an error it still
    // belongs to this function and would leak if not freed.
    if (PeerNetif().input(p, &PeerNetif()) != ERR_OK) pbuf_free(p);
  }
}

// --- Datagrams on the peer's side ---

struct Inbox {
  std::vector<Bytes> packets;
};

// The callback owns `p` and has to free it. Copying by `tot_len` flattens a chain into one vector,
// so each datagram is one entry of the inbox.
void UdpArrives(void *arg, struct udp_pcb *, struct pbuf *p, const ip_addr_t *, u16_t)
{
  Bytes bytes(p->tot_len);
  pbuf_copy_partial(p, bytes.data(), p->tot_len, 0);
  static_cast<Inbox *>(arg)->packets.push_back(bytes);
  pbuf_free(p);
}

u8_t RawArrives(void *arg, struct raw_pcb *, struct pbuf *p, const ip_addr_t *)
{
  // Raw receivers get the packet with its IP header in front. The low half of the first byte is
  // the header length in 4-byte words: 0x45 gives 5 * 4 = 20 bytes to skip.
  const u16_t header = u16_t((static_cast<const std::uint8_t *>(p->payload)[0] & 0x0F) * 4);
  Bytes bytes(p->tot_len - header);
  pbuf_copy_partial(p, bytes.data(), u16_t(bytes.size()), header);
  static_cast<Inbox *>(arg)->packets.push_back(bytes);
  pbuf_free(p);
  // A non-zero result tells lwIP that the packet was consumed, which is why `p` must be freed
  // before it. Returning 0 would leave the packet with lwIP.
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
  // The expected payload sizes in order of sending. Their sum is what `*len` must report.
  std::vector<std::uint32_t> packets;
};

// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const SplitCase &c, std::ostream *out) { *out << c.name; }

class SendSplitTest : public DatagramFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SendSplitTest, PacketsOfOneFrameEach)
{
  const SplitCase &c = GetParam();
  Start(kEightSockets | (c.persistent ? kPersistent : 0));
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

// A 1500-byte Ethernet payload leaves 1472 bytes after the IP and UDP headers and 1480 after the
// IP header alone. The length 2944 is exactly two frames and must not lead to an empty third
// packet.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SendSplitTest,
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
  bool arpFirst;               // Pump before the send: ARP for RemoteAddr answered
  // A plain send does not get this address, but the value still decides whether the test looks up
  // the peer in the ARP table at its end.
  const std::uint8_t *to;      // SendTo's address
  std::uint8_t code;
  std::uint32_t len;
  std::uint32_t bits;
};

void PrintTo(const HopCase &c, std::ostream *out) { *out << c.name; }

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

// A failed SendTo raises SINT_TIMEOUT, while a failed plain UDP send leaves the flags at 0, though
// both return the same code and a length of 0.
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
// Counts down with each frame and acts on reaching 0. Set to 1, it empties the cache after the
// first frame, then goes negative and does nothing more.
int FramesBeforeForgetting;

err_t ForgetNextHops(struct netif *netif, struct pbuf *p)
{
  // The frame leaves before the cache is emptied, so the packet that triggers this is still
  // delivered and the following one fails.
  const err_t result = DeviceLinkOutput(netif, p);
  if (--FramesBeforeForgetting == 0) etharp_cleanup_netif(netif);
  return result;
}

struct MidwayCase {
  const char *name;
  std::uint32_t protocol;
  bool sendTo;
  // The size of the first packet, the one that gets out before the next hop is forgotten.
  std::uint32_t sentBytes;
  std::uint32_t bits;
};

void PrintTo(const MidwayCase &c, std::ostream *out) { *out << c.name; }

class SendMidwayTest : public DatagramFixture, public ::testing::WithParamInterface<MidwayCase> {};

TEST_P(SendMidwayTest, LenCountsThePacketsThatWentOut)
{
  const MidwayCase &c = GetParam();
  Start(kEightSockets | kPersistent);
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

// All three sends stop after one packet, at 1472 or 1480 of 4000 bytes. Raw sends raise
// SINT_TIMEOUT as SendTo does; a plain UDP send does not.
INSTANTIATE_TEST_SUITE_P(
    Sends, SendMidwayTest,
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

void PrintTo(const AnyCase &c, std::ostream *out) { *out << c.name; }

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

INSTANTIATE_TEST_SUITE_P(
    Remotes, SendAnyBoundTest,
    ::testing::Values(AnyCase{"Broadcast", kBroadcast, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      AnyCase{"Multicast", kMulticast, {0x01, 0x00, 0x5E, 0x00, 0x00, 99}}),
    [](const ::testing::TestParamInfo<AnyCase> &info) { return std::string(info.param.name); });

TEST_F(DatagramFixture, SendTwoSocketsShareALocalPort)
{
  std::uint8_t listenerRing[100] = {};
  std::uint8_t unicastRing[100] = {};
  ZM740SocketRecord listener = Template(PROTO_UDP, kDevicePort, kBroadcast, kPeerPort, listenerRing, sizeof listenerRing);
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
// Both markers are negative, so they cannot be mistaken for a real length; `lenAfter` is 64 bits
// wide to hold them next to any 32-bit value.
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

void PrintTo(const ArgCase &c, std::ostream *out) { *out << c.name; }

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
    case Target::Udp: return udp_;
    case Target::Raw: return raw_;
    case Target::Tcp: return tcp_;
    case Target::ProtocolOne: return other_;
    case Target::Free: return 5;
    case Target::PastTable: return SocketNum;
    case Target::FarOut: return 255;
    }
    return 0;
  }

  std::uint8_t udp_ = 0, raw_ = 0, tcp_ = 0, other_ = 0;
};

std::uint8_t Call(Entry entry, std::uint8_t index, const std::uint8_t *data, std::uint32_t *len, const std::uint8_t *addr)
{
  switch (entry) {
  case Entry::Send: return ZM740NET_SocketSend(index, data, len);
  case Entry::SendTo: return ZM740NET_SocketUdpSendTo(index, data, len, addr, kPeerPort);
  case Entry::Tcp: return SocketTcpSend(index, data, len);
  case Entry::Udp: return SocketUdpSend(index, data, len);
  case Entry::Raw: return SocketIPRawSend(index, data, len);
  }
  return 0xEE;
}

TEST_P(SendArgumentTest, RefusedWithoutSendingOrRaisingBits)
{
  const ArgCase &c = GetParam();
  ASSERT_EQ(SocketInf[Index(Target::Free)].State, unsigned(SOCK_FREE));
  static const Bytes data = Pattern(100, 5);
  // Counts frames of every kind, so a stray ARP request or TCP segment would be noticed as well as
  // a datagram.
  const std::size_t from = TheWire().sentByDevice.size();
  std::uint32_t len = c.length;
  const std::uint8_t code = Call(c.entry, Index(c.target), c.nullData ? nullptr : data.data(), c.nullLen ? nullptr : &len,
                                 c.nullAddr ? nullptr : kPeerIp);
  EXPECT_EQ(code, c.code);
  if (c.lenAfter == kUntouched) {
    EXPECT_EQ(len, c.length);
  } else if (c.lenAfter >= 0) {
    EXPECT_EQ(len, std::uint32_t(c.lenAfter));
  }
  Pump();
  EXPECT_EQ(TheWire().sentByDevice.size(), from);
  // The loop runs up to and including SocketNum to cover the record planted past the table.
  for (std::uint8_t index = 0; index <= SocketNum; ++index) {
    EXPECT_EQ(SocketInf[index].IntFlags, 0u) << unsigned(index);
  }
}

constexpr std::uint8_t kBad = NET_ERR_BAD_ARGUMENT;
constexpr std::uint8_t kClosed = NET_ERR_NOT_OPEN;

// A bad index, null pointer or zero length gives `kBad`; a free slot, wrong protocol or
// unconnected TCP socket gives `kClosed` and sets the length to 0. The unknown protocol fails with
// the length untouched. For a bad index, SendTo also sets the length to 0, while for the others it
// is left unchecked.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendArgumentTest,
    ::testing::Values(
        ArgCase{"SendPastTable", Entry::Send, Target::PastTable, 10, false, false, false, kBad, kUnchecked},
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
        ArgCase{"SendOtherProtocol", Entry::Send, Target::ProtocolOne, 10, false, false, false, NET_ERR_SEND_FAILED,
                kUntouched},
        ArgCase{"SendToTcpSocket", Entry::SendTo, Target::Tcp, 10, false, false, false, kClosed, 0},
        ArgCase{"SendToRawSocket", Entry::SendTo, Target::Raw, 10, false, false, false, kClosed, 0},
        ArgCase{"UdpOnTcpSocket", Entry::Udp, Target::Tcp, 10, false, false, false, kClosed, 0},
        ArgCase{"RawOnUdpSocket", Entry::Raw, Target::Udp, 10, false, false, false, kClosed, 0},
        ArgCase{"TcpOnUdpSocket", Entry::Tcp, Target::Udp, 10, false, false, false, kClosed, 0},
        ArgCase{"TcpNotConnected", Entry::Tcp, Target::Tcp, 10, false, false, false, kClosed, 0}),
    [](const ::testing::TestParamInfo<ArgCase> &info) { return std::string(info.param.name); });

// --- TCP ---

// The peer's end of a connection: keeps what arrives, and reopens its window
// only while `reads` is set.
struct PeerConnection {
  // Null once the connection has ended or failed; Close skips such entries.
  struct tcp_pcb *pcb = nullptr;
  Bytes got;
  bool reads = true;
  bool reset = false;
};

// The receive callback of the peer's end. A null `p` is lwIP's sign that the other side sent its
// FIN; otherwise the chain is copied piece by piece to `got` and freed.
err_t PeerTakes(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t)
{
  PeerConnection *conn = static_cast<PeerConnection *>(arg);
  if (p == nullptr) {  // the device ended: so does the peer
    // The block can live on inside lwIP after tcp_close, so the callbacks are detached first. They
    // would otherwise reach a connection record that may be gone by then.
    tcp_arg(pcb, nullptr);
    tcp_err(pcb, nullptr);
    tcp_recv(pcb, nullptr);
    conn->pcb = nullptr;
    tcp_close(pcb);
    return ERR_OK;
  }
  for (const struct pbuf *piece = p; piece != nullptr; piece = piece->next) {
    const std::uint8_t *bytes = static_cast<const std::uint8_t *>(piece->payload);
    conn->got.insert(conn->got.end(), bytes, bytes + piece->len);
  }
  // Without tcp_recved the advertised window shrinks by what has arrived. A test that clears
  // `reads` uses this to hold the device back.
  if (conn->reads) tcp_recved(pcb, p->tot_len);
  pbuf_free(p);
  return ERR_OK;
}

void PeerGone(void *arg, err_t)
{
  PeerConnection *conn = static_cast<PeerConnection *>(arg);
  if (conn == nullptr) return;
  // lwIP has already freed the block when it calls this, so the pointer is dropped and must not be
  // closed or aborted.
  conn->pcb = nullptr;
  conn->reset = true;
}

struct PeerServer {
  struct tcp_pcb *listener = nullptr;
  // lwIP keeps raw pointers to the entries as callback arguments. Holding them by unique_ptr keeps
  // their addresses fixed when the vector grows.
  std::vector<std::unique_ptr<PeerConnection>> connections;
  bool reads = true;  // for connections still to come

  void Listen(std::uint16_t port);
  void Close();
};

err_t PeerAccepts(void *arg, struct tcp_pcb *pcb, err_t err)
{
  if (pcb == nullptr || err != ERR_OK) return ERR_VAL;
  PeerServer *server = static_cast<PeerServer *>(arg);
  server->connections.push_back(std::make_unique<PeerConnection>());
  PeerConnection *conn = server->connections.back().get();
  conn->pcb = pcb;
  conn->reads = server->reads;
  tcp_arg(pcb, conn);
  tcp_recv(pcb, PeerTakes);
  tcp_err(pcb, PeerGone);
  return ERR_OK;
}

void PeerServer::Listen(std::uint16_t port)
{
  struct tcp_pcb *pcb = tcp_new();
  ip_addr_t address;
  ZM740IpFromBytes(&address, kPeerIp);
  ASSERT_EQ(tcp_bind(pcb, &address, port), ERR_OK);
  // tcp_listen frees the block passed in and returns a smaller one, so everything after it has to
  // use `listener`.
  listener = tcp_listen(pcb);
  ASSERT_NE(listener, nullptr);
  // The server's own address is registered, so the object must stay where it is while the listener
  // exists.
  tcp_arg(listener, this);
  tcp_accept(listener, PeerAccepts);
}

void PeerServer::Close()
{
  for (const std::unique_ptr<PeerConnection> &conn : connections) {
    if (conn->pcb == nullptr) continue;
    // tcp_abort calls the error callback. Detaching it first keeps PeerGone from marking this as a
    // reset by the device.
    tcp_arg(conn->pcb, nullptr);
    tcp_err(conn->pcb, nullptr);
    tcp_abort(conn->pcb);
    conn->pcb = nullptr;
  }
  if (listener != nullptr) tcp_close(listener);
  // With the pointers cleared, a second Close does nothing; it is called by both ExpectPoolsBack
  // and TearDown.
  listener = nullptr;
}

// What the send callback reported.
struct SentCall {
  ZM740SocketRecord *sock;
  UINT32 addr;
  UINT16 port;
  UINT8 *data;
  UINT32 count;
};
// Global because the callback has no user argument; SetUp clears it so that reports from an
// earlier test are not counted.
std::vector<SentCall> Calls;

void RecordCall(ZM740SocketRecord *sock, UINT32 addr, UINT16 port, UINT8 *data, UINT32 count)
{
  Calls.push_back({sock, addr, port, data, count});
}

// Keeps the low 32 bits, the form in which ZM740NET_QueryUnack lists addresses. On a 64-bit host
// both sides of a comparison are cut the same way.
UINT32 Address32(const void *p)
{
  return static_cast<UINT32>(reinterpret_cast<uintptr_t>(p));
}

class SendTcpTest : public NetFixture {
 protected:
  void SetUp() override
  {
    NetFixture::SetUp();
    Calls.clear();
    start_ = PoolsInUse();
  }
  void TearDown() override
  {
    peer_.Close();
    NetFixture::TearDown();
    peer_ = PeerServer();
  }
  void Restart(std::uint32_t config, std::uint32_t flags)
  {
    Start(config, flags);
    start_ = PoolsInUse();
  }
  // A client socket connected to the peer's server by the library itself.
  std::uint8_t Connect(ZM740EventHandler handler = nullptr, std::uint16_t localPort = 7000)
  {
    if (peer_.listener == nullptr) peer_.Listen(kServerPort);
    ZM740SocketRecord tmpl = Template(PROTO_TCP, localPort, kPeerIp, kServerPort, rings_[localPort % 2], sizeof rings_[0]);
    tmpl.EventHandler = handler;
    const std::uint8_t id = Create(tmpl);
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    Pump();
    EXPECT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
    return id;
  }
  struct tcp_pcb *Pcb(std::uint8_t id) const { return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb); }
  PeerConnection &PeerEnd(std::size_t n = 0)
  {
    static PeerConnection none;
    return n < peer_.connections.size() ? *peer_.connections[n] : none;
  }
  void Settle()
  {
    Pump();
    Elapse(1000);
  }
  // Both ends closed: every TCP block, segment and buffer is back in its pool.
  void ExpectPoolsBack()
  {
    for (std::uint8_t index = 0; index < SocketNum; ++index) {
      if (SocketInf[index].State == SOCK_OPEN) ZM740NET_SocketClose(index, 1);
    }
    Pump();
    peer_.Close();
    Pump();
    Elapse(500);
    const PoolUse now = PoolsInUse();
    EXPECT_TRUE(now == start_) << "now " << now << ", at the start " << start_;
  }

  PeerServer peer_;
  PoolUse start_ = {};
  std::uint8_t rings_[2][512] = {};
  Bytes data_;  // zero-copy data stays put until the peer has it
};

// --- What a TCP send accepts ---

struct TcpCase {
  const char *name;
  std::uint32_t flags;
  // The upper limit put into the configuration for a single write, independent of the free room.
  std::uint32_t maxWrite;
  std::uint32_t room;  // free send buffer at the call
  std::uint32_t request;
  std::uint8_t code;
  std::uint32_t len;
};

void PrintTo(const TcpCase &c, std::ostream *out) { *out << c.name; }

class SendTcpResultTest : public SendTcpTest, public ::testing::WithParamInterface<TcpCase> {};

TEST_P(SendTcpResultTest, AcceptsWhatFitsAndReportsIt)
{
  const TcpCase &c = GetParam();
  Restart(kEightSockets, c.flags);
  const std::uint8_t id = Connect();
  ZM740Cfg.TcpMaxWrite = c.maxWrite;
  struct tcp_pcb *pcb = Pcb(id);
  ASSERT_NE(pcb, nullptr);
  // Takes up the send buffer until just `room` bytes are free; a room of 1000 needs TCP_SND_BUF -
  // 1000 bytes of filler. They stay queued because tcp_write alone does not send.
  const Bytes filler = Pattern(TCP_SND_BUF - c.room, 9);
  if (!filler.empty()) {
    ASSERT_EQ(tcp_write(pcb, filler.data(), u16_t(filler.size()), TCP_WRITE_FLAG_COPY), ERR_OK);
  }
  ASSERT_EQ(tcp_sndbuf(pcb), c.room);

  data_ = Pattern(c.request, 10);
  std::uint32_t len = c.request;
  EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), c.code);
  EXPECT_EQ(len, c.len);
  EXPECT_EQ(tcp_sndbuf(pcb), c.room - c.len);  // lwIP holds exactly what was reported
  Settle();
  // The filler was written first, so it precedes the accepted part of the data in the stream.
  Bytes expected = filler;
  expected.insert(expected.end(), data_.begin(), data_.begin() + c.len);
  EXPECT_TRUE(SameBytes(PeerEnd().got, expected));
  ExpectPoolsBack();
}

constexpr std::uint32_t kWholeBuffer = TCP_SND_BUF;
constexpr std::uint32_t kCopy = CFG_TCP_COPY_LOOP;

// The limit is applied first: a request of 2000 becomes 1460. By reference that must fit as a
// whole, so 1000 bytes of room refuse it, while the copying mode takes 1000. A limit of 0 succeeds
// with nothing accepted, but a full buffer is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendTcpResultTest,
    ::testing::Values(TcpCase{"ZeroCopyLargerThanRoom", 0, 1460, 1000, 2000, NET_ERR_NO_MEMORY, 0},
                      TcpCase{"ZeroCopyFillingTheRoom", 0, 1460, 1000, 1000, NET_OK, 1000},
                      TcpCase{"ZeroCopyCutToMaxWrite", 0, 500, kWholeBuffer, 800, NET_OK, 500},
                      TcpCase{"ZeroCopyWhole", 0, 1460, kWholeBuffer, 800, NET_OK, 800},
                      TcpCase{"CopyingCutToRoom", kCopy, 1460, 1000, 2000, NET_OK, 1000},
                      TcpCase{"CopyingCutToMaxWrite", kCopy, 500, kWholeBuffer, 800, NET_OK, 500},
                      TcpCase{"CopyingIntoAFullBuffer", kCopy, 1460, 0, 100, NET_ERR_NO_MEMORY, 0},
                      TcpCase{"ZeroCopyMaxWriteZero", 0, 0, kWholeBuffer, 800, NET_OK, 0},
                      TcpCase{"CopyingMaxWriteZero", kCopy, 0, kWholeBuffer, 800, NET_OK, 0}),
    [](const ::testing::TestParamInfo<TcpCase> &info) { return std::string(info.param.name); });

err_t RefuseFrames(struct netif *, struct pbuf *)
{
  return ERR_IF;
}

// lwIP queued the data: an output failure now is lwIP's to retry, and an
// error code would make the application send the same bytes twice.
TEST_F(SendTcpTest, AcceptedWriteIsOkEvenWhenItsFrameCannotLeave)
{
  const std::uint8_t id = Connect();
  data_ = Pattern(800, 11);
  std::uint32_t len = 800;
  const netif_linkoutput_fn linkoutput = ZM740NetIf.linkoutput;
  ZM740NetIf.linkoutput = RefuseFrames;
  EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
  // Restored before Settle, whose passage of time makes lwIP try the queued segment again.
  ZM740NetIf.linkoutput = linkoutput;
  EXPECT_EQ(len, 800u);
  ASSERT_NE(Pcb(id)->unsent, nullptr);  // the frame did not leave
  Settle();
  EXPECT_TRUE(SameBytes(PeerEnd().got, data_));
  ExpectPoolsBack();
}

TEST_F(SendTcpTest, SendBeforeTheConnectionIsUpIsNotOpen)
{
  for (std::uint32_t flags : {0u, kCopy}) {
    SCOPED_TRACE(flags);
    Restart(kEightSockets, flags);
    peer_.Listen(kServerPort);
    const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, kServerPort, rings_[0], sizeof rings_[0]));
    ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    data_ = Pattern(10, 12);
    std::uint32_t len = 10;
    // No Pump has run since the connect, so the handshake cannot have finished. The refused bytes
    // must not be queued for later either.
    EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_ERR_NOT_OPEN);
    EXPECT_EQ(len, 0u);
    Pump();
    ASSERT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
    len = 10;
    EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
    Settle();
    EXPECT_TRUE(SameBytes(PeerEnd().got, data_));  // only the second send
    ExpectPoolsBack();
    // Gives the next round a fresh bench. The last round ends with SetUp too, which leaves
    // something for GoogleTest's own TearDown to take down.
    TearDown();
    SetUp();
  }
}

// The peer's end waits behind unread data: until the application has read
// it, the connection still carries an answer, and our end follows that answer.
TEST_F(SendTcpTest, DataBeforeThePeersEndIsAnsweredBeforeOurs)
{
  for (std::uint32_t flags : {0u, kCopy}) {
    SCOPED_TRACE(flags);
    Restart(kEightSockets, flags);
    const std::uint8_t id = Connect();
    struct tcp_pcb *peer = PeerEnd().pcb;
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(tcp_write(peer, "question", 8, TCP_WRITE_FLAG_COPY), ERR_OK);
    ASSERT_EQ(tcp_shutdown(peer, 0, 1), ERR_OK);  // data and FIN; the peer still listens
    Pump();
    // The FIN has been taken in although 8 bytes are still unread, and in this state our side may
    // go on sending.
    ASSERT_EQ(Pcb(id)->state, CLOSE_WAIT);
    data_ = Pattern(10, 7);
    std::uint32_t len = 10;
    EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
    EXPECT_EQ(len, 10u);
    std::uint8_t question[8];
    len = sizeof question;
    // This read empties the ring, after which the library may end its own side. Sending before it
    // puts the answer ahead of our FIN.
    ASSERT_EQ(ZM740NET_SocketRecv(id, question, &len), NET_OK);
    EXPECT_EQ(len, 8u);
    Settle();
    EXPECT_TRUE(SameBytes(PeerEnd().got, data_));
    // PeerTakes clears this pointer when the device's FIN arrives.
    EXPECT_EQ(PeerEnd().pcb, nullptr) << "our end did not follow the answer";
    EXPECT_EQ(SocketInf[id].IntFlags & (SINT_DISCONNECT | SINT_TIMEOUT), unsigned(SINT_DISCONNECT));
    Elapse(2 * TCP_MSL);  // the peer ended first: its block waits out TIME-WAIT
    ExpectPoolsBack();
    TearDown();
    SetUp();
  }
}

// --- The send callback and the unacknowledged list ---

// Five segments held at once, two unsent and three unacknowledged, when the
// peer acknowledges a sixth: the peer's window is nearly closed (it reads
// nothing) and the segments are small (Nagle off while they are made).
TEST_F(SendTcpTest, SendCallbackCountsUnsentAndUnackedSegments)
{
  const std::uint8_t id = Connect(RecordCall);
  PeerConnection &peer = PeerEnd();
  peer.reads = false;
  // 5440 bytes fill most of the peer's window. The remaining 1960 are four segments of 100 bytes
  // that just fit in the last 400, and 1560 bytes that have to wait.
  struct tcp_pcb *pcb = Pcb(id);
  data_ = Pattern(5440 + 1960, 13);
  std::uint32_t written = 0;
  while (written < 5440) {
    // A call may accept less than asked for, so the loop goes on from what was reported.
    std::uint32_t len = 5440 - written;
    ASSERT_EQ(ZM740NET_SocketSend(id, data_.data() + written, &len), NET_OK);
    written += len;
  }
  Settle();
  ASSERT_EQ(pcb->unacked, nullptr);
  ASSERT_EQ(pcb->snd_wnd, 400);  // what the peer has left

  const std::uint8_t *app = data_.data() + 5440;
  // With Nagle on, small segments would be held back while earlier data is unacknowledged, and the
  // four sends would not give four frames.
  tcp_nagle_disable(pcb);
  for (std::uint32_t at = 0; at < 400; at += 100) {
    std::uint32_t len = 100;
    ASSERT_EQ(ZM740NET_SocketSend(id, app + at, &len), NET_OK);
  }
  ZM740Cfg.TcpMaxWrite = 1560;
  std::uint32_t len = 1560;
  ASSERT_EQ(ZM740NET_SocketSend(id, app + 400, &len), NET_OK);  // 1460 + 100, beyond the window
  ASSERT_EQ(TheWire().toPeer.size(), 4u);
  // A null list asks for the count alone: four segments sent and unacknowledged plus two unsent.
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 6);

  Calls.clear();
  DeliverToPeer(1);  // the first small segment only
  ASSERT_NE(peer.pcb, nullptr);
  // Forces the acknowledgement out at once; lwIP would otherwise delay it, and the main task below
  // would find nothing to take in.
  tcp_ack_now(peer.pcb);
  tcp_output(peer.pcb);
  ZM740NET_MainTask();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].sock, &SocketInf[id]);
  EXPECT_EQ(Calls[0].addr, 0u);
  EXPECT_EQ(Calls[0].port, 0);
  EXPECT_EQ(Calls[0].data, nullptr);
  // One of six segments is now acknowledged, which leaves three unacknowledged and two unsent.
  EXPECT_EQ(Calls[0].count, 5u);

  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 5);
  UINT32 list[6];
  std::fill(std::begin(list), std::end(list), 0xA5A5A5A5u);
  // The size is in bytes: 8 bytes have room for two 4-byte entries, 20 for five. The result is the
  // number written, not the number held.
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], list, 8), 2);
  EXPECT_EQ(list[0], Address32(app + 400));  // unsent first
  // The second unsent segment starts one full segment later: 400 + 1460 = 1860.
  EXPECT_EQ(list[1], Address32(app + 1860));
  EXPECT_EQ(list[2], 0xA5A5A5A5u);  // nothing past `size`
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], list, 20), 5);
  // After the unsent segments come the unacknowledged ones, oldest first. Offset 0 is missing
  // because the peer has acknowledged it.
  const UINT32 expected[5] = {Address32(app + 400), Address32(app + 1860), Address32(app + 100), Address32(app + 200),
                              Address32(app + 300)};
  EXPECT_TRUE(std::equal(expected, expected + 5, list));
  EXPECT_EQ(list[5], 0xA5A5A5A5u);

  // The peer reads: everything goes and is acknowledged; the last report is 0.
  peer.reads = true;
  // Reopens the window by everything taken in so far, 5440 + 100 bytes, which also makes up for
  // the calls left out while `reads` was off.
  tcp_recved(peer.pcb, u16_t(peer.got.size()));
  Pump();
  Settle();
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.back().count, 0u);
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 0);
  EXPECT_TRUE(SameBytes(peer.got, data_));
  ExpectPoolsBack();
}

TEST_F(SendTcpTest, SendCallbackOnlyForTheSocketWithAHandler)
{
  // The ports differ in parity, so each socket gets a ring of its own.
  const std::uint8_t quiet = Connect(nullptr, 7000);
  const std::uint8_t heard = Connect(RecordCall, 7001);
  data_ = Pattern(3000, 14);
  std::uint32_t len = 1000;
  ASSERT_EQ(ZM740NET_SocketSend(quiet, data_.data(), &len), NET_OK);
  Settle();
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(PeerEnd(0).got.size(), 1000u);

  len = 1000;
  ASSERT_EQ(ZM740NET_SocketSend(heard, data_.data() + 1000, &len), NET_OK);
  Settle();
  ASSERT_FALSE(Calls.empty());
  for (const SentCall &call : Calls) {
    // The quiet socket has traffic of its own, but its acknowledgements must not be reported to
    // the other socket's handler.
    EXPECT_EQ(call.sock, &SocketInf[heard]);
  }
  EXPECT_EQ(Calls.back().count, 0u);
  EXPECT_EQ(PeerEnd(1).got.size(), 1000u);
  ExpectPoolsBack();
}

TEST_F(SendTcpTest, QueryUnackIsZeroForAnythingButAnOpenRecord)
{
  const std::uint8_t id = Connect();
  PeerEnd().reads = false;
  data_ = Pattern(1000, 15);
  std::uint32_t len = 1000;
  ASSERT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 1);  // not yet at the peer

  // Equal contents at another address are not enough: the pointer itself must be that of a slot in
  // the table.
  const ZM740SocketRecord copy = SocketInf[id];
  EXPECT_EQ(ZM740NET_QueryUnack(&copy, nullptr, 0), 0);
  // This pointer lies within the table but not at the start of a record, so a plain range check
  // would accept it.
  const auto *inside = reinterpret_cast<const ZM740SocketRecord *>(reinterpret_cast<const std::uint8_t *>(&SocketInf[id]) + 4);
  EXPECT_EQ(ZM740NET_QueryUnack(inside, nullptr, 0), 0);
  SocketInf[SocketNum] = SocketInf[id];  // a record of the array, past the sockets
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[SocketNum], nullptr, 0), 0);
  std::memset(&SocketInf[SocketNum], 0, sizeof SocketInf[SocketNum]);

  ASSERT_EQ(ZM740NET_SocketClose(id, 2), NET_OK);
  UINT32 list[2] = {1, 1};
  // After the close the slot has nothing to list, even though the data had not reached the peer
  // when the connection was closed.
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], list, sizeof list), 0);
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 0);
  ExpectPoolsBack();
}

// --- Zero-copy data overwritten as soon as the library says it is free ---

struct Poison {
  std::uint8_t *start = nullptr;
  std::size_t size = 0;
  bool done = false;
};
Poison Buffer;

bool StillReferenced(const ZM740SocketRecord *sock)
{
  UINT32 list[32];
  const UINT8 count = ZM740NET_QueryUnack(sock, list, sizeof list);
  const UINT32 start = Address32(Buffer.start);
  for (UINT8 i = 0; i < count; ++i) {
    // The unsigned subtraction checks both ends at once. With start 1000 and size 500, address
    // 1499 gives 499 and lies inside, while 999 wraps to a huge number and does not.
    if (UINT32(list[i] - start) < Buffer.size) return true;
  }
  return false;
}

// Overwrites the buffer once, as soon as no listed segment points into it. If lwIP still had to
// send from there, the peer would get 0xEE bytes and the comparison would fail.
void PoisonWhenFree(const ZM740SocketRecord *sock)
{
  if (Buffer.done || StillReferenced(sock)) return;
  std::memset(Buffer.start, 0xEE, Buffer.size);
  Buffer.done = true;
}

void PoisonOnAck(ZM740SocketRecord *sock, UINT32, UINT16, UINT8 *, UINT32)
{
  PoisonWhenFree(sock);
}

struct PoisonCase {
  const char *name;
  bool unresolved;  // ARP cache emptied just before the send
  int closeMode;    // -1: left open
  std::uint32_t length;
};

void PrintTo(const PoisonCase &c, std::ostream *out) { *out << c.name; }

class SendPoisonTest : public SendTcpTest, public ::testing::WithParamInterface<PoisonCase> {};

TEST_P(SendPoisonTest, PeerGetsTheBytesAsSent)
{
  const PoisonCase &c = GetParam();
  const std::uint8_t id = Connect(PoisonOnAck);
  // The limit is raised to the whole length so that one call takes everything by reference; the
  // test asserts this.
  ZM740Cfg.TcpMaxWrite = c.length;
  data_ = Pattern(c.length, 16);
  // A separate copy, since `data_` itself is overwritten during the test.
  const Bytes sent = data_;
  Buffer = Poison{data_.data(), data_.size(), false};
  if (c.unresolved) etharp_cleanup_netif(&ZM740NetIf);
  std::uint32_t len = c.length;
  ASSERT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
  ASSERT_EQ(len, c.length);
  if (c.closeMode >= 0) {
    ASSERT_EQ(ZM740NET_SocketClose(id, std::uint8_t(c.closeMode)), NET_OK);
    // Done by hand because the closed socket may get no further callback. What remains to be sent
    // must from here on not depend on the application's buffer.
    PoisonWhenFree(&SocketInf[id]);
    EXPECT_TRUE(Buffer.done);  // a closed slot refers to nothing
  }
  Pump();
  // Six seconds leave time for retransmission in the cases where the first frames found no next
  // hop.
  Elapse(6000);
  EXPECT_TRUE(Buffer.done);
  EXPECT_TRUE(SameBytes(PeerEnd().got, sent));
  ExpectPoolsBack();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SendPoisonTest,
    ::testing::Values(PoisonCase{"Plain", false, -1, 5000},
                      PoisonCase{"NextHopUnresolved", true, -1, 3000},
                      PoisonCase{"ClosedWithoutReset", false, 2, 1000},
                      PoisonCase{"ClosedWithoutResetNextHopUnresolved", true, 2, 1000},
                      PoisonCase{"ClosedInOrder", false, 0, 3000},
                      PoisonCase{"ClosedInOrderNextHopUnresolved", true, 0, 3000}),
    [](const ::testing::TestParamInfo<PoisonCase> &info) { return std::string(info.param.name); });

// --- A persistent send takes in acknowledgements itself ---

// The wire while the application is inside a send: each pass of the main task
// takes in one "tick" frame (an unknown type, dropped), and every `every`
// ticks what the device sent reaches the peer, whose answers the next pass
// takes in. Done outside lwIP's input, which is not entered twice.
struct SlowWire {
  int every = 1;
  int ticks = 0;
};
SlowWire Carrier;

// A minimum-size frame to the device's own hardware address, with type 0x88B5, which lwIP's
// Ethernet input has no handler for.
Frame TickFrame()
{
  Frame frame(60, 0);
  std::memcpy(&frame[0], ZM740NetIf.hwaddr, 6);
  frame[6] = 0x02;
  frame[12] = 0x88;
  frame[13] = 0xB5;
  return frame;
}

err_t InputCarryingTheWire(struct pbuf *p, struct netif *netif)
{
  const std::uint8_t *bytes = static_cast<const std::uint8_t *>(p->payload);
  // Decided before ethernet_input, because that call frees the buffer and `bytes` would then point
  // to released memory.
  const bool tick = p->len >= SIZEOF_ETH_HDR && bytes[12] == 0x88 && bytes[13] == 0xB5;
  const err_t result = ethernet_input(p, netif);
  if (tick) {
    if (++Carrier.ticks % Carrier.every == 0) DeliverToPeer(TheWire().toPeer.size());
    // Queuing the next tick keeps the wire running: a later pass finds a frame again. With `every`
    // at 5, the peer gets its frames at ticks 5, 10 and so on.
    TheWire().toDevice.push_back(TickFrame());
  }
  return result;
}

struct PersistentCase {
  const char *name;
  int every;            // the peer answers every `every` passes
  std::uint8_t code;
  std::uint32_t length; // accepted, and what the peer gets
};

void PrintTo(const PersistentCase &c, std::ostream *out) { *out << c.name; }

class SendPersistentTcpTest : public SendTcpTest, public ::testing::WithParamInterface<PersistentCase> {};

// The passes take acknowledgements in as they come; a pass that finds the
// send buffer still full ends the call, and *len says what was accepted.
TEST_P(SendPersistentTcpTest, CopyingSendGoesOnWhileAcknowledgementsCome)
{
  const PersistentCase &c = GetParam();
  Restart(kEightSockets | kPersistent, CFG_TCP_COPY_LOOP);
  const std::uint8_t id = Connect();
  // Lets the handshake finish, so that the frames carried during the send belong to the send.
  Settle();
  Carrier = SlowWire{c.every, 0};
  const Bytes data = Pattern(20000, 17);
  std::uint32_t len = 20000;
  TheWire().toDevice.push_back(TickFrame());
  ZM740NetIf.input = InputCarryingTheWire;
  const std::uint8_t code = ZM740NET_SocketSend(id, data.data(), &len);
  // Must be undone before Settle: as each tick queues another, Pump would keep finding frames. The
  // one still queued is then simply dropped.
  ZM740NetIf.input = ethernet_input;
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(len, c.length);
  // Bounds the number of passes, so a send that keeps spinning without progress is noticed.
  EXPECT_LE(Carrier.ticks, 200);
  Settle();
  EXPECT_TRUE(SameBytes(PeerEnd().got, Slice(data, 0, len)));
  ExpectPoolsBack();
}

// With an answer on each pass the buffer drains and all 20000 bytes are accepted. With one on
// every fifth, a pass finds the buffer still full, and the call ends with an error after
// TCP_SND_BUF bytes, which still reach the peer.
INSTANTIATE_TEST_SUITE_P(Wires, SendPersistentTcpTest,
                         ::testing::Values(PersistentCase{"PeerAnswersEveryPass", 1, NET_OK, 20000},
                                           PersistentCase{"PeerAnswersEveryFifthPass", 5, NET_ERR_NO_MEMORY, TCP_SND_BUF}),
                         [](const ::testing::TestParamInfo<PersistentCase> &info) { return std::string(info.param.name); });

}  // namespace
