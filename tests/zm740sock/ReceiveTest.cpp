// Data arriving from the peer over the wire, through lwIP, into the socket rings.
#include "NetFixture.h"

#include <cstring>

namespace {

class ReceiveTest : public NetFixture {
 protected:
  std::uint8_t ring_[1000];

  std::uint8_t Connected()
  {
    PeerListen(8000);
    const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000));
    ConnectToPeer(id, 8000);
    return id;
  }
  void PeerSends(std::uint32_t length)
  {
    static std::uint8_t data[2000];
    for (std::uint32_t i = 0; i < length; ++i) data[i] = std::uint8_t(i);
    tcp_nagle_disable(Accepted());  // the device acknowledges only as the ring empties
    ASSERT_EQ(tcp_write(Accepted(), data, u16_t(length), TCP_WRITE_FLAG_COPY), ERR_OK);
    tcp_output(Accepted());
  }
  struct tcp_pcb *Pcb(std::uint8_t id) { return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb); }
};

// A ring as large as the window lwIP announced in the handshake: lwIP never
// pulls back a window edge it has announced.
TEST_F(ReceiveTest, WindowFollowsTheRing)
{
  static std::uint8_t ring[TCP_WND];
  const std::uint8_t id = Connected();
  ZM740NET_ModifyRecvBuf(id, ring, sizeof ring);
  Pump();
  EXPECT_EQ(Pcb(id)->rcv_wnd, TCP_WND);

  const std::size_t sent = TheWire().sentByDevice.size();
  PeerSends(1500);
  Pump();
  EXPECT_EQ(SocketInf[id].RingCount, 1500u);
  EXPECT_EQ(Pcb(id)->rcv_wnd, TCP_WND - 1500);
  EXPECT_EQ(TcpSegmentsSentSince(sent), 0u);  // not acknowledged yet

  static std::uint8_t out[1500];
  std::uint32_t len = 500;
  ASSERT_EQ(ZM740NET_SocketRecv(id, out, &len), NET_OK);
  EXPECT_EQ(Pcb(id)->rcv_ann_wnd, TCP_WND - 1000);
  Pump();
  EXPECT_EQ(TcpSegmentsSentSince(sent), 0u);

  len = 1000;
  ASSERT_EQ(ZM740NET_SocketRecv(id, out + 500, &len), NET_OK);
  EXPECT_EQ(Pcb(id)->rcv_ann_wnd, TCP_WND);
  EXPECT_EQ(TcpSegmentsSentSince(sent), 1u);  // the acknowledgement, at once
  for (int i = 0; i < 1500; ++i) ASSERT_EQ(out[i], std::uint8_t(i));
  Pump();
  EXPECT_EQ(Accepted()->lastack, Accepted()->snd_nxt);
  EndEverything();
}

TEST_F(ReceiveTest, RingForAnUnconnectedSocketSendsNothing)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000));
  Pump();
  const std::size_t sent = TheWire().sentByDevice.size();
  ZM740NET_ModifyRecvBuf(id, ring_, sizeof ring_);
  EXPECT_EQ(TcpSegmentsSentSince(sent), 0u);
  EXPECT_EQ(Pcb(id)->rcv_wnd, sizeof ring_);
  EndEverything();
}

// An accepted or connected socket without a ring announces no window: the
// peer holds its data until the ring is given, and then it comes at once.
TEST_F(ReceiveTest, DataBeforeTheRingWaitsForIt)
{
  const std::uint8_t id = Connected();
  EXPECT_EQ(Pcb(id)->rcv_wnd, 0);
  PeerSends(50);
  Pump();
  EXPECT_EQ(SocketInf[id].RingCount, 0u);

  ZM740NET_ModifyRecvBuf(id, ring_, sizeof ring_);
  Pump();
  ASSERT_EQ(SocketInf[id].RingCount, 50u);
  EXPECT_EQ(ring_[49], 49);
  EndEverything();
}

TEST_F(ReceiveTest, BothCopyModesStoreTheSameBytesAcrossTheWrap)
{
  for (std::uint32_t flags : {0u, unsigned(CFG_RING_BLOCK_COPY)}) {
    SCOPED_TRACE(flags);
    Start(kEightSockets, flags);
    const std::uint8_t id = Connected();
    ZM740NET_ModifyRecvBuf(id, ring_, 100);
    Pump();
    PeerSends(60);
    Pump();
    std::uint8_t out[100];
    std::uint32_t len = 50;
    ZM740NET_SocketRecv(id, out, &len);
    // Our next segment acknowledges the 60 bytes and carries the window the
    // read widened quietly: the peer may now send past the ring's end.
    len = 1;
    ASSERT_EQ(ZM740NET_SocketSend(id, out, &len), NET_OK);
    Pump();
    PeerSends(60);  // wraps after 40 bytes
    Pump();
    ASSERT_EQ(SocketInf[id].RingCount, 70u);
    EXPECT_EQ(SocketInf[id].RingWrite, ring_ + 20);
    len = 70;
    ASSERT_EQ(ZM740NET_SocketRecv(id, out, &len), NET_OK);
    for (int i = 0; i < 70; ++i) {
      const int byte = i < 10 ? 50 + i : i - 10;  // the two sends in turn
      ASSERT_EQ(out[i], byte) << i;
    }
    EndEverything();
    TearDown();
  }
}

// The peer's end waits behind the data before it: reported once that is read.
TEST_F(ReceiveTest, PeerCloseEndsInOrderOnceTheDataIsRead)
{
  const std::uint8_t id = Connected();
  ZM740NET_ModifyRecvBuf(id, ring_, 100);
  Pump();
  PeerSends(10);
  Pump();
  tcp_close(Accepted());
  Pump();
  Elapse(1000);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  EXPECT_EQ(SocketInf[id].IntFlags & (SINT_DISCONNECT | SINT_TIMEOUT), 0u);
  std::uint8_t out[10];
  std::uint32_t len = sizeof out;
  ASSERT_EQ(ZM740NET_SocketRecv(id, out, &len), NET_OK);
  EXPECT_EQ(len, 10u);
  EXPECT_EQ(out[9], 9);
  Pump();
  EXPECT_EQ(SocketInf[id].IntFlags & (SINT_DISCONNECT | SINT_TIMEOUT), unsigned(SINT_DISCONNECT));
  EndPeer();
}

TEST_F(ReceiveTest, UdpDatagramsAddUpWithoutHandler)
{
  const std::uint8_t id = Create(Template(PROTO_UDP, 6000, kPeerIp, 6001, ring_, sizeof ring_));
  struct udp_pcb *peer = udp_new();
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  udp_bind(peer, &from, 6001);
  for (u16_t length : {10, 20}) {
    struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, length, PBUF_RAM);
    std::memset(p->payload, length, length);
    udp_sendto(peer, p, &to, 6000);
    pbuf_free(p);
    Pump();
  }
  udp_remove(peer);
  EXPECT_EQ(SocketInf[id].RingCount, 30u);
  EXPECT_EQ(ring_[9], 10);
  EXPECT_EQ(ring_[10], 20);
  EndEverything();
}

// A raw socket receives only what follows the IP header, and hears its
// protocol from every sender, not only from RemoteAddr.
TEST_F(ReceiveTest, RawSocketGetsOnlyThePayloadFromEverySender)
{
  const std::uint8_t elsewhere[4] = {192, 168, 1, 99};
  for (const std::uint8_t *remote : {kPeerIp, elsewhere}) {
    SCOPED_TRACE(int(remote[3]));
    const std::uint8_t id = Create(Template(PROTO_IP_RAW, 253, remote, 0, ring_, sizeof ring_));
    struct raw_pcb *peer = raw_new(253);
    ip_addr_t from, to;
    ZM740IpFromBytes(&from, kPeerIp);
    ZM740IpFromBytes(&to, kDeviceIp);
    raw_bind(peer, &from);
    struct pbuf *p = pbuf_alloc(PBUF_IP, 5, PBUF_RAM);
    pbuf_take(p, "hello", 5);
    raw_sendto(peer, p, &to);
    pbuf_free(p);
    Pump();
    raw_remove(peer);
    ASSERT_EQ(SocketInf[id].RingCount, 5u);
    EXPECT_EQ(std::memcmp(ring_, "hello", 5), 0);
    ZM740NET_SocketClose(id, 0);
  }
}

}  // namespace
