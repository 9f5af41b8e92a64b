// Connections that end while lwIP still holds data back for a ring too small
// for it, and orderly closes the application makes with no window open.
#include "NetFixture.h"

#include "lwip/priv/tcp_priv.h"

#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kPeerPort = 8000;
constexpr std::uint16_t kDevicePort = 7000;

err_t KeepOpen(void *, struct tcp_pcb *pcb, struct pbuf *p, err_t)
{
  if (p != nullptr) {
    tcp_recved(pcb, p->tot_len);
    pbuf_free(p);
  }
  return ERR_OK;
}

class ClosingTest : public NetFixture {
 protected:
  std::uint8_t ring_[2048] = {};
  std::uint8_t small_[100] = {};
  std::string sent_;

  struct tcp_pcb *Pcb(std::uint8_t id) const { return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb); }

  // A client whose 2048-byte window stays promised after its ring shrank to 100.
  std::uint8_t ClientWithShrunkRing()
  {
    PeerListen(kPeerPort);
    const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, kPeerPort, ring_, sizeof ring_));
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    Pump();
    EXPECT_NE(Accepted(), nullptr);
    ZM740NET_ModifyRecvBuf(id, small_, sizeof small_);
    Pump();
    return id;
  }

  // The peer's 1000 bytes and its FIN, in one go.
  void PeerSendsAndCloses()
  {
    sent_.clear();
    for (int i = 0; i < 1000; ++i) sent_.push_back(char('a' + i % 26));
    ASSERT_EQ(tcp_write(Accepted(), sent_.data(), u16_t(sent_.size()), TCP_WRITE_FLAG_COPY), ERR_OK);
    ASSERT_EQ(tcp_close(Accepted()), ERR_OK);
    tcp_output(Accepted());
  }

  // Our FIN first, then the peer's data and FIN: TIME-WAIT, 900 bytes held in lwIP.
  std::uint8_t TimeWaitHoldingData()
  {
    const std::uint8_t id = ClientWithShrunkRing();
    EXPECT_EQ(ZM740SocketTcpDiscon(id), NET_OK);
    Pump();
    PeerSendsAndCloses();
    Pump();
    EXPECT_EQ(Pcb(id)->state, TIME_WAIT);
    EXPECT_EQ(SocketInf[id].RingCount, sizeof small_);
    EXPECT_NE(Pcb(id)->refused_data, nullptr);
    return id;
  }

  std::string ReadUntilTheEnd(std::uint8_t id)
  {
    std::string got;
    for (int pass = 0; pass < 100 && SocketInf[id].State == SOCK_OPEN; ++pass) {
      std::uint8_t out[64];
      std::uint32_t len = sizeof out;
      if (ZM740NET_SocketRecv(id, out, &len) != NET_OK) break;
      got.append(reinterpret_cast<const char *>(out), len);
      Pump();
    }
    return got;
  }
};

TEST_F(ClosingTest, TimeWaitWaitsUntilTheHeldDataIsRead)
{
  const std::uint8_t id = TimeWaitHoldingData();
  ZM740NET_ModifyRecvBuf(id, nullptr, 0);  // no ring for a while
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  ZM740NET_ModifyRecvBuf(id, small_, sizeof small_);
  EXPECT_EQ(ReadUntilTheEnd(id), sent_.substr(sizeof small_));  // the first 100 went with the old ring
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EndPeer();
}

// lwIP does not let go of data it holds for a block in TIME-WAIT when it
// frees the block: every way such a block ends must free it (the wire
// double's teardown sees the pool).
TEST_F(ClosingTest, EveryEndOfATimeWaitBlockFreesTheHeldData)
{
  const std::uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x10};
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    const std::uint8_t id = TimeWaitHoldingData();
    const std::uint32_t held = PoolsInUse().poolPbufs;
    if (way == 0) ZM740NET_SocketClose(id, 2);
    if (way == 1) ZM740NET_Init(kDeviceIp, kPeerIp, nullptr, mac);
    if (way == 2) Elapse(2 * TCP_MSL + 10000);  // lwIP's own TIME-WAIT limit
    Pump();
    EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
    EXPECT_EQ(PoolsInUse().poolPbufs, held - 1);
    EndPeer();
    TearDown();
    SetUp();
  }
}

// Both sides close at once while lwIP holds data back: moving on to
// TIME-WAIT would drop it, so the block waits for the application first.
TEST_F(ClosingTest, SimultaneousCloseKeepsTheHeldData)
{
  const std::uint8_t id = ClientWithShrunkRing();
  ASSERT_EQ(ZM740SocketTcpDiscon(id), NET_OK);  // our FIN still on the wire
  PeerSendsAndCloses();
  ZM740NET_MainTask();
  ASSERT_EQ(Pcb(id)->state, CLOSING);
  ASSERT_NE(Pcb(id)->refused_data, nullptr);
  Pump();  // the peer acknowledges our FIN
  EXPECT_EQ(ReadUntilTheEnd(id), sent_);
  Elapse(4000);  // the acknowledgement held back comes again
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EndPeer();
}

// An accepted connection closed before it ever had a ring has no window:
// the close opens it, so the peer's FIN is taken and both ends finish.
TEST_F(ClosingTest, OrderlyCloseWithoutAWindowTakesThePeersFin)
{
  const std::uint8_t server = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, 0));
  ASSERT_EQ(ZM740NET_SocketListen(server), NET_OK);
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  struct tcp_pcb *peer = tcp_new();
  ASSERT_EQ(tcp_bind(peer, &from, 9200), ERR_OK);
  tcp_recv(peer, KeepOpen);
  ASSERT_EQ(tcp_connect(peer, &to, kDevicePort, nullptr), ERR_OK);
  Pump();
  const std::uint8_t id = 1;
  ASSERT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
  ASSERT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);
  Pump();
  ASSERT_EQ(tcp_close(peer), ERR_OK);
  Elapse(1000);
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EXPECT_EQ(tcp_active_pcbs, nullptr);  // the peer's block too has finished
  EndEverything();
}

}  // namespace
