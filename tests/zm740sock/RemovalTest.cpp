// LwipRemoveTcpPcb as real lwIP removals drive it through the interface layer.
#include "NetFixture.h"

#include <cstring>

namespace {

class RemovalTest : public NetFixture {
 protected:
  std::uint8_t ring_[512];
  std::uint8_t Connected()
  {
    PeerListen(8000);
    const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000, ring_, sizeof ring_));
    ConnectToPeer(id, 8000);
    return id;
  }
};

TEST_F(RemovalTest, PeerResetEndsAnEstablishedConnectionWithTimeout)
{
  const std::uint8_t id = Connected();
  tcp_abort(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].ConnPcb, nullptr);
  EXPECT_EQ(SocketInf[id].RingStart, nullptr);
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_TIMEOUT));
  EndPeer();
}

TEST_F(RemovalTest, PeerClosingFirstEndsInLastAckWithDisconnect)
{
  const std::uint8_t id = Connected();
  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EndPeer();
}

TEST_F(RemovalTest, OurCloseFirstEndsInTimeWaitWithDisconnect)
{
  const std::uint8_t id = Connected();
  ASSERT_EQ(ZM740SocketTcpDiscon(id), NET_OK);
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EndPeer();
}

TEST_F(RemovalTest, CloseWithUnreadDataStillSendsAFin)
{
  const std::uint8_t id = Connected();
  ZM740NET_ModifyRecvBuf(id, ring_, 100);
  tcp_write(Accepted(), "unread", 6, TCP_WRITE_FLAG_COPY);
  tcp_output(Accepted());
  Pump();
  ASSERT_EQ(SocketInf[id].RingCount, 6u);
  ASSERT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);
  Pump();
  ASSERT_NE(Accepted(), nullptr);  // a reset would have ended it
  EXPECT_EQ(Accepted()->state, CLOSE_WAIT);
  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));  // left on the freed slot
  EndPeer();
}

TEST_F(RemovalTest, AbortingCloseEndsAtOnceWithOrWithoutReset)
{
  for (std::uint8_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    const std::uint8_t id = Connected();
    EXPECT_EQ(ZM740NET_SocketClose(id, mode), NET_OK);
    EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
    EXPECT_EQ(SocketInf[id].ConnPcb, nullptr);
    EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_TIMEOUT));
    Pump();
    EXPECT_EQ(Accepted() == nullptr, mode == 1);  // only mode 1 tells the peer
    EndPeer();
    TearDown();
    SetUp();
  }
}

TEST_F(RemovalTest, ClosingAListeningSocketFreesItsSlotSilently)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 0));
  ZM740SocketRecord &slot = SocketInf[id];
  struct tcp_pcb *listening = ZM740NetifTcpListen(static_cast<struct tcp_pcb *>(slot.ConnPcb), 255);
  ASSERT_NE(listening, nullptr);
  // Listening replaces the original block with a smaller one and frees the first, so ConnPcb must
  // not keep the old pointer; the listener belongs in AltPcb.
  slot.ConnPcb = nullptr;
  slot.AltPcb = listening;
  EXPECT_EQ(slot.State, unsigned(SOCK_OPEN));  // lwIP freeing the original block is not an end

  EXPECT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);
  EXPECT_EQ(slot.State, unsigned(SOCK_FREE));
  EXPECT_EQ(slot.AltPcb, nullptr);
  EXPECT_EQ(slot.IntFlags, 0u);
  // Freeing the slot does not wipe the whole record: the port is still there.
  EXPECT_EQ(slot.LocalPort, 7000u);
}

// What the server side will do on accept: the new connection takes slot 5.
err_t TakeSlotFive(void *, struct tcp_pcb *pcb, err_t)
{
  // A removal finds its slot by the block stored in it, so the slot must name the new block before
  // the connection can end.
  SocketInf[5].ConnPcb = pcb;
  SocketInf[5].Protocol = PROTO_TCP;
  SocketInf[5].State = SOCK_OPEN;
  return ERR_OK;
}

TEST_F(RemovalTest, AcceptedConnectionsAreWatchedToo)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 0));
  struct tcp_pcb *listening = ZM740NetifTcpListen(static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb), 4);
  ASSERT_NE(listening, nullptr);
  SocketInf[id].ConnPcb = nullptr;
  SocketInf[id].AltPcb = listening;
  tcp_accept(listening, TakeSlotFive);

  struct tcp_pcb *peer = tcp_new();
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  tcp_bind(peer, &from, 9000);
  ASSERT_EQ(tcp_connect(peer, &to, 7000, nullptr), ERR_OK);
  Pump();
  ASSERT_EQ(SocketInf[5].State, unsigned(SOCK_OPEN));
  tcp_abort(peer);
  Pump();
  EXPECT_EQ(SocketInf[5].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[5].IntFlags, unsigned(SINT_TIMEOUT));
  EXPECT_EQ(SocketInf[id].AltPcb, listening);  // the listener goes on
  EndEverything();
}

TEST_F(RemovalTest, BlockNoSlotNamesChangesNothing)
{
  const std::uint8_t id = Create(Template(PROTO_UDP, 6000, kPeerIp, 9));
  const ZM740SocketRecord before = SocketInf[id];
  struct tcp_pcb *pcb = tcp_new();
  ZM740NetifWatchTcp(pcb);
  tcp_abort(pcb);
  EXPECT_EQ(std::memcmp(&before, &SocketInf[id], sizeof before), 0);
  EndEverything();
}

}  // namespace
