// TCP connections through the library: connect, listen and accept, the
// application's end of a connection, and per-connection settings.
#include "NetFixture.h"

#include "lwip/priv/tcp_priv.h"

#include <cstring>

namespace {

constexpr std::uint16_t kPeerPort = 8000;
constexpr std::uint16_t kDevicePort = 7000;

// What the peer's side of a connection has seen. lwIP keeps the object's address as callback
// argument, so it must outlive the connection.
struct PeerClient {
  struct tcp_pcb *pcb = nullptr;
  std::vector<std::uint8_t> received;
  bool reset = false;
};

err_t ClientReceive(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t)
{
  PeerClient *client = static_cast<PeerClient *>(arg);
  // lwIP passes a null buffer when the other side has sent its FIN. The client keeps its own
  // direction open, so a test decides when to close it.
  if (p == nullptr) return ERR_OK;
  // One delivery can be a chain of buffers: len counts the bytes of one link, tot_len those of the
  // whole chain.
  for (struct pbuf *q = p; q != nullptr; q = q->next) {
    const std::uint8_t *bytes = static_cast<const std::uint8_t *>(q->payload);
    client->received.insert(client->received.end(), bytes, bytes + q->len);
  }
  // Gives the window back for what was taken. It has to come before pbuf_free, since tot_len is
  // read from the buffer.
  tcp_recved(pcb, p->tot_len);
  pbuf_free(p);
  return ERR_OK;
}

// lwIP has already freed the block when it calls this, so the pointer is dropped and must not be
// closed or aborted again. Only a reset from the other side sets the flag; a local tcp_abort
// arrives as ERR_ABRT and leaves it false.
void ClientGone(void *arg, err_t err)
{
  PeerClient *client = static_cast<PeerClient *>(arg);
  client->pcb = nullptr;
  client->reset = err == ERR_RST;
}

class TcpTest : public NetFixture {
 protected:
  std::uint8_t ring_[2048] = {};

  // Reads the slot afresh on each call, so it follows changes to the record. It gives null for a
  // listening or closed socket, and the cast holds for TCP sockets only.
  struct tcp_pcb *Pcb(std::uint8_t id) const { return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb); }

  // A client of the library connected to the peer's server, with a ring.
  std::uint8_t Client()
  {
    // The listener must exist before the connect, or the peer answers with a reset and the slot is
    // freed.
    PeerListen(kPeerPort);
    // Uses the port after kDevicePort, so a client and the server can be open in the same test.
    const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort + 1, kPeerIp, kPeerPort, ring_, sizeof ring_));
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    Pump();
    // Reading the flags also clears them, so tests that start from here can later expect exactly
    // the one event they cause.
    EXPECT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
    EXPECT_NE(Accepted(), nullptr);
    return id;
  }

  // Creates and listens on kDevicePort. The remote port is 0 because a listener has no partner;
  // each connection gets a slot of its own.
  std::uint8_t Server()
  {
    const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, 0));
    EXPECT_EQ(ZM740NET_SocketListen(id), NET_OK);
    return id;
  }

  // The peer connects to the device's server from `port`.
  void PeerConnects(PeerClient &client, std::uint16_t port)
  {
    // The block comes from the same lwIP instance as the device's. Binding it to the peer's
    // address and a chosen port is what lets tests check RemoteAddr and RemotePort in the accepted
    // slot.
    client.pcb = tcp_new();
    ip_addr_t from, to;
    ZM740IpFromBytes(&from, kPeerIp);
    ZM740IpFromBytes(&to, kDeviceIp);
    ASSERT_EQ(tcp_bind(client.pcb, &from, port), ERR_OK);
    // Argument and callbacks are in place before the connect, so that a refusal during Pump
    // reaches ClientGone and clears the pointer.
    tcp_arg(client.pcb, &client);
    tcp_recv(client.pcb, ClientReceive);
    tcp_err(client.pcb, ClientGone);
    ASSERT_EQ(tcp_connect(client.pcb, &to, kDevicePort, nullptr), ERR_OK);
    Pump();
  }

  // Sends the text without its terminating zero and lets the network run. With a closed window the
  // write still succeeds, and the bytes wait in the sender's queue.
  void PeerWrites(struct tcp_pcb *pcb, const char *text)
  {
    ASSERT_EQ(tcp_write(pcb, text, u16_t(std::strlen(text)), TCP_WRITE_FLAG_COPY), ERR_OK);
    tcp_output(pcb);
    Pump();
  }

  // Time passes while nothing the device sends reaches the peer.
  void ElapseCutOff(std::uint32_t ms)
  {
    // Moves in steps of 50 ms so that lwIP's timers fire in order, and empties the queue after
    // each step before anything in it can be delivered. For 2500 ms that makes 50 rounds.
    for (std::uint32_t passed = 0; passed < ms; passed += 50) {
      ZM740NET_TimeIsr(50);
      ZM740NET_MainTask();
      TheWire().toPeer.clear();
    }
  }

  std::string Read(std::uint8_t id)
  {
    std::uint8_t out[2048];
    // Goes in as the room in the buffer and comes back as the number of bytes read.
    std::uint32_t len = sizeof out;
    EXPECT_EQ(ZM740NET_SocketRecv(id, out, &len), NET_OK);
    return std::string(reinterpret_cast<const char *>(out), len);
  }
};

TEST_F(TcpTest, ConnectMakesAClientThatHearsOfTheConnection)
{
  PeerListen(kPeerPort);
  const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, kPeerPort, ring_, sizeof ring_));
  tcp_nagle_disable(Pcb(id));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  EXPECT_EQ(SocketInf[id].AltPcb, nullptr);
  EXPECT_EQ(Pcb(id)->flags & TF_NODELAY, 0);
  EXPECT_EQ(ZM740NET_GetSocketInt(id), 0);
  Pump();
  EXPECT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
  EXPECT_EQ(Pcb(id)->state, ESTABLISHED);

  PeerWrites(Accepted(), "hello");
  EXPECT_EQ(Read(id), "hello");
  EndEverything();
}

// A client created on port 0 connects from the port lwIP chose, which its
// slot names: the port the peer sees.
TEST_F(TcpTest, ConnectFromAChosenPortNamesItInTheSlot)
{
  PeerListen(kPeerPort);
  const std::uint8_t id = Create(Template(PROTO_TCP, 0, kPeerIp, kPeerPort, ring_, sizeof ring_));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  Pump();
  ASSERT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
  ASSERT_NE(Accepted(), nullptr);
  EXPECT_NE(SocketInf[id].LocalPort, 0u);
  EXPECT_EQ(SocketInf[id].LocalPort, Accepted()->remote_port);
  EXPECT_EQ(SocketInf[id].LocalPort, Pcb(id)->local_port);
  EndEverything();
}

TEST_F(TcpTest, ConnectOnWhatIsNotAFreshTcpSocketIsRefused)
{
  const std::uint8_t udp = Create(Template(PROTO_UDP, 6000, kPeerIp, 6000));
  const std::uint8_t server = Server();
  struct Case {
    const char *what;
    std::uint8_t index;
    std::uint8_t result;
  } cases[] = {
      {"free slot", 5, NET_ERR_NOT_OPEN},
      {"beyond the table", 8, NET_ERR_BAD_ARGUMENT},
      {"beyond any table", 200, NET_ERR_BAD_ARGUMENT},
      {"udp socket", udp, NET_ERR_NOT_OPEN},
      {"listening socket", server, NET_ERR_NOT_OPEN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const ZM740SocketRecord before = c.index < SocketNum ? SocketInf[c.index] : ZM740SocketRecord{};
    EXPECT_EQ(ZM740NET_SocketConnect(c.index), c.result);
    if (c.index < SocketNum) {
      EXPECT_EQ(std::memcmp(&before, &SocketInf[c.index], sizeof before), 0);
    }
    EXPECT_EQ(ZM740NET_SocketListen(c.index),
              c.index == udp || c.index == server || c.index == 5 ? NET_ERR_NOT_OPEN : c.result);
    EXPECT_EQ(ZM740SocketTcpDiscon(c.index), c.result);
  }
  EndEverything();
}

// The second connect must not close the first connection and free the slot.
TEST_F(TcpTest, ConnectAgainLeavesTheConnectionAlone)
{
  const std::uint8_t id = Client();
  struct tcp_pcb *pcb = Pcb(id);
  EXPECT_EQ(ZM740NET_SocketConnect(id), ErrorEncode(-13));  // already connected
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  EXPECT_EQ(Pcb(id), pcb);
  EXPECT_EQ(pcb->state, ESTABLISHED);
  ASSERT_NE(Accepted(), nullptr);
  PeerWrites(Accepted(), "still");
  EXPECT_EQ(Read(id), "still");
  EndEverything();
}

TEST_F(TcpTest, ConnectLwipRefusesFreesTheSlotAndItsBlock)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, kPeerPort, ring_, sizeof ring_));
  // Both ends share one routing table, so the peer's interface has to go down as well or lwIP
  // could route through it.
  netif_set_down(&ZM740NetIf);  // no route
  netif_set_down(&PeerNetif());
  EXPECT_EQ(ZM740NET_SocketConnect(id), ErrorEncode(-4));
  netif_set_up(&ZM740NetIf);
  netif_set_up(&PeerNetif());
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].ConnPcb, nullptr);
  EXPECT_EQ(SocketInf[id].AltPcb, nullptr);
  EXPECT_EQ(tcp_bound_pcbs, nullptr);  // the block went back to lwIP
  // The return code has already told the caller, so no event is raised on top of it.
  EXPECT_EQ(SocketInf[id].IntFlags, 0u);
}

TEST_F(TcpTest, ConnectNobodyAnswersEndsInTimeout)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, kPeerPort, ring_, sizeof ring_));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  Pump();  // the peer has no listener and resets
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  // The connect itself returned NET_OK, so the flag is the only news of the failure. A refusal
  // sets the same SINT_TIMEOUT as a connection that really timed out.
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_TIMEOUT));
}

TEST_F(TcpTest, ListenMakesAServerThatKeepsListening)
{
  const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, 0));
  ASSERT_EQ(ZM740NET_SocketListen(id), NET_OK);
  const ZM740SocketRecord &server = SocketInf[id];
  EXPECT_EQ(server.ConnPcb, nullptr);
  ASSERT_NE(server.AltPcb, nullptr);
  EXPECT_EQ(static_cast<struct tcp_pcb *>(server.AltPcb)->state, LISTEN);
  EXPECT_EQ(ZM740NET_SocketListen(id), NET_ERR_NOT_OPEN);

  const std::uint8_t client = Client();
  EXPECT_EQ(ZM740NET_SocketListen(client), NET_ERR_NOT_OPEN);
  EndEverything();
}

// Slots 0 and 1 are taken, slot 2 was used and closed: the connection takes
// slot 2 with the peer's address and port and the server's local port, no
// ring from the slot's old socket and a zero window until it gets one.
TEST_F(TcpTest, AcceptTakesTheLowestFreeSlotWithoutARing)
{
  static std::uint8_t oldRing[64];
  const std::uint8_t server = Server();
  Create(Template(PROTO_UDP, 6000, kPeerIp, 6000));
  const std::uint8_t old = Create(Template(PROTO_UDP, 6001, kPeerIp, 6001, oldRing, sizeof oldRing));
  ASSERT_EQ(ZM740NET_SocketClose(old, 0), NET_OK);

  PeerClient client;
  PeerConnects(client, 9001);
  ASSERT_NE(client.pcb, nullptr);
  EXPECT_EQ(client.pcb->state, ESTABLISHED);
  const ZM740SocketRecord &slot = SocketInf[old];
  EXPECT_EQ(slot.State, unsigned(SOCK_OPEN));
  EXPECT_EQ(slot.Protocol, unsigned(PROTO_TCP));
  EXPECT_EQ(slot.IntFlags, unsigned(SINT_CONNECT));
  EXPECT_EQ(std::memcmp(slot.RemoteAddr, kPeerIp, 4), 0);
  EXPECT_EQ(slot.RemotePort, 9001u);
  EXPECT_EQ(slot.LocalPort, unsigned(kDevicePort));
  EXPECT_EQ(slot.RingStart, nullptr);
  EXPECT_EQ(client.pcb->snd_wnd, 0);
  EXPECT_EQ(SocketInf[server].IntFlags, 0u);

  PeerWrites(client.pcb, "early");
  EXPECT_EQ(SocketInf[old].RingCount, 0u);
  EXPECT_EQ(oldRing[0], 0);  // never into the old socket's ring
  ZM740NET_ModifyRecvBuf(old, ring_, sizeof ring_);
  Pump();
  EXPECT_EQ(Read(old), "early");
  EXPECT_EQ(client.pcb->snd_wnd, sizeof ring_);
  tcp_abort(client.pcb);
  EndEverything();
}

TEST_F(TcpTest, AcceptWithEverySlotInUseResetsThePeerAndRaisesNothing)
{
  Start(2);
  Server();
  Create(Template(PROTO_UDP, 6000, kPeerIp, 6000));
  const std::uint16_t pcbsBefore = lwip_stats.memp[MEMP_TCP_PCB]->used;
  PeerClient client;
  PeerConnects(client, 9001);
  EXPECT_EQ(client.pcb, nullptr);
  EXPECT_TRUE(client.reset);
  EXPECT_EQ(SocketInf[0].IntFlags | SocketInf[1].IntFlags, 0u);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), 0);
  EXPECT_EQ(lwip_stats.memp[MEMP_TCP_PCB]->used, pcbsBefore);
  EndEverything();
}

TEST_F(TcpTest, AcceptWithoutABlockTouchesNothing)
{
  const std::uint8_t server = Server();
  ZM740SocketRecord before[ZM740_MAX_SOCKETS];
  std::memcpy(before, SocketInf, sizeof before);
  EXPECT_NE(ZM740TCPServerAccept(&SocketInf[server], nullptr, ERR_MEM), ERR_OK);
  EXPECT_EQ(std::memcmp(before, SocketInf, sizeof before), 0);
  EndEverything();
}

// lwIP has room for six listening blocks: the seventh listen fails and leaves
// its socket fresh, so it listens once another listener has gone.
TEST_F(TcpTest, FailedListenLeavesTheSocketToTryAgain)
{
  if (MEMP_MEM_MALLOC) GTEST_SKIP() << "lwIP's pools have no limit in this build";
  Start(8);
  std::uint8_t listening[MEMP_NUM_TCP_PCB_LISTEN];
  for (int i = 0; i < MEMP_NUM_TCP_PCB_LISTEN; ++i) {
    listening[i] = Create(Template(PROTO_TCP, std::uint16_t(7000 + i), kPeerIp, 0));
    ASSERT_EQ(ZM740NET_SocketListen(listening[i]), NET_OK);
  }
  const std::uint8_t id = Create(Template(PROTO_TCP, 7100, kPeerIp, 0));
  void *block = SocketInf[id].ConnPcb;
  EXPECT_EQ(ZM740NET_SocketListen(id), NET_ERR_NO_MEMORY);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  EXPECT_EQ(SocketInf[id].ConnPcb, block);
  EXPECT_EQ(SocketInf[id].AltPcb, block);

  ASSERT_EQ(ZM740NET_SocketClose(listening[0], 0), NET_OK);
  EXPECT_EQ(ZM740NET_SocketListen(id), NET_OK);
  EXPECT_EQ(static_cast<struct tcp_pcb *>(SocketInf[id].AltPcb)->state, LISTEN);
  EndEverything();
}

// Disconnect sends a FIN and keeps receiving: the peer's reply reaches the
// ring, and the end is an orderly one once the reply has been read.
TEST_F(TcpTest, DisconnectEndsInOrderAndHearsThePeersReply)
{
  const std::uint8_t id = Client();
  ASSERT_EQ(ZM740SocketTcpDiscon(id), NET_OK);
  Pump();
  ASSERT_NE(Accepted(), nullptr);
  EXPECT_EQ(Accepted()->state, CLOSE_WAIT);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));

  PeerWrites(Accepted(), "last words");
  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));  // held until read
  EXPECT_EQ(Read(id), "last words");
  Pump();
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EndPeer();
}

TEST_F(TcpTest, DisconnectStuckInFinWait2EndsAfterTheFinWaitTimeout)
{
  const std::uint8_t id = Client();
  ASSERT_EQ(ZM740SocketTcpDiscon(id), NET_OK);
  Pump();
  ASSERT_EQ(Pcb(id)->state, FIN_WAIT_2);
  Elapse(TCP_FIN_WAIT_TIMEOUT / 2);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  Elapse(TCP_FIN_WAIT_TIMEOUT / 2 + 2 * TCP_SLOW_INTERVAL);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_TIMEOUT));
  EndPeer();
}

// An accepted slot has no ring, and so no window, when the peer ends: its
// FIN (with or without data before it) waits for the ring, and the end is
// reported once the data is read.
TEST_F(TcpTest, PeerEndBeforeTheRingIsReportedAfterTheData)
{
  for (const char *data : {"", "before the end"}) {
    SCOPED_TRACE(data);
    Server();
    PeerClient client;
    PeerConnects(client, 9001);
    const std::uint8_t id = 1;
    ASSERT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
    if (*data != 0) {
      ASSERT_EQ(tcp_write(client.pcb, data, u16_t(std::strlen(data)), TCP_WRITE_FLAG_COPY), ERR_OK);
    }
    tcp_close(client.pcb);
    Elapse(3000);
    EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
    EXPECT_EQ(SocketInf[id].IntFlags, 0u);

    ZM740NET_ModifyRecvBuf(id, ring_, sizeof ring_);
    Elapse(8000);  // the peer's next retransmission finds the window open
    if (*data != 0) {
      EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
      EXPECT_EQ(Read(id), data);
      Pump();
    }
    EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
    EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
    EndEverything();
    TearDown();
    SetUp();
  }
}

TEST_F(TcpTest, CloseWhileThePeerSendsEndsInOrder)
{
  const std::uint8_t id = Client();
  ASSERT_EQ(ZM740NET_SocketClose(id, 0), NET_OK);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  PeerWrites(Accepted(), "after the close");
  Elapse(500);
  ASSERT_NE(Accepted(), nullptr);  // no reset
  EXPECT_EQ(Accepted()->unacked, nullptr);
  EXPECT_EQ(SocketInf[id].RingCount, 0u);
  EXPECT_EQ(ring_[0], 0);
  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_DISCONNECT));
  EndPeer();
}

TEST_F(TcpTest, KeepAliveSwitchAndSettingsReachLiveConnections)
{
  const std::uint8_t id = Client();
  EXPECT_EQ(ZM740NET_SocketSetKeepLive(id, 1), NET_OK);
  EXPECT_NE(Pcb(id)->so_options & SOF_KEEPALIVE, 0);
  EXPECT_EQ(ZM740NET_SocketSetKeepLive(id, 2), NET_OK);  // anything but 1 is off
  EXPECT_EQ(Pcb(id)->so_options & SOF_KEEPALIVE, 0);
  EXPECT_EQ(ZM740NET_SocketSetKeepLive(5, 1), NET_ERR_NOT_OPEN);

  const std::uint32_t settings[3] = {1000, 500, 3};
  ZM740NET_ConfigKeepLive(settings);
  EXPECT_EQ(Pcb(id)->keep_idle, 1000u);
  EXPECT_EQ(Pcb(id)->keep_intvl, 500u);
  EXPECT_EQ(Pcb(id)->keep_cnt, 3u);
  ZM740NET_ConfigKeepLive(nullptr);
  EXPECT_EQ(KeepLiveCfg.KeepIdle, 1000u);

  // The peer goes silent: three probes unanswered, then the connection ends.
  ZM740NET_SocketSetKeepLive(id, 1);
  ElapseCutOff(1000 + 3 * 500);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  ElapseCutOff(1000);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_FREE));
  EXPECT_EQ(SocketInf[id].IntFlags, unsigned(SINT_TIMEOUT));
  EndPeer();
}

TEST_F(TcpTest, KeepAliveSettingsCannotOverflowLwipsArithmetic)
{
  const std::uint32_t huge[3] = {0xFFFFFFF0u, 0xFFFFFFF0u, 100000};
  ZM740NET_ConfigKeepLive(huge);
  EXPECT_LE(KeepLiveCfg.KeepCount, 255u);
  const std::uint64_t total =
      std::uint64_t(KeepLiveCfg.KeepIdle) + std::uint64_t(KeepLiveCfg.KeepCount) * KeepLiveCfg.KeepInterval;
  EXPECT_LE(total, 0xFFFFFFFFull);
  EXPECT_GT(KeepLiveCfg.KeepInterval, 0u);
}

TEST_F(TcpTest, TimeToLiveReachesEveryKindOfBlock)
{
  const std::uint8_t ids[] = {Create(Template(PROTO_UDP, 6000, kPeerIp, 6000)),
                              Create(Template(PROTO_IP_RAW, 253, kPeerIp, 0)),
                              Create(Template(PROTO_TCP, kDevicePort, kPeerIp, 0))};
  for (std::uint8_t id : ids) {
    EXPECT_EQ(ZM740NET_SetSocketTTL(id, 7), NET_OK);
    EXPECT_EQ(static_cast<struct ip_pcb *>(SocketInf[id].ConnPcb)->ttl, 7);
  }
  EXPECT_EQ(ZM740NET_SetSocketTTL(6, 7), NET_ERR_NOT_OPEN);
  EXPECT_EQ(ZM740NET_SetSocketTTL(8, 7), NET_ERR_BAD_ARGUMENT);
  EndEverything();
}

// Nagle's rule holds a short piece back while one is unacknowledged; with no
// delay each goes out at once.
TEST_F(TcpTest, NoDelaySendsEachSmallPieceAtOnce)
{
  const std::uint8_t id = Client();
  static const std::uint8_t piece[10] = {};
  for (const std::uint8_t on : {0, 1}) {
    SCOPED_TRACE(int(on));
    EXPECT_EQ(ZM740NET_SocketSetNoDelay(id, on), NET_OK);
    const std::size_t sent = TheWire().sentByDevice.size();
    for (int i = 0; i < 2; ++i) {
      std::uint32_t len = sizeof piece;
      ASSERT_EQ(ZM740NET_SocketSend(id, piece, &len), NET_OK);
    }
    EXPECT_EQ(TcpSegmentsSentSince(sent), on == 1 ? 2u : 1u);  // the peer has acknowledged nothing yet
    Elapse(500);  // the peer's delayed acknowledgement, and the piece held back
  }
  EXPECT_EQ(ZM740NET_SocketSetNoDelay(5, 1), NET_ERR_NOT_OPEN);
  EXPECT_EQ(ZM740NET_SocketSetNoDelay(SocketNum, 1), NET_ERR_BAD_ARGUMENT);
  EndEverything();
}

// Forced retransmissions count as timeouts in lwIP: a dozen between two
// acknowledgements would end the connection at the next slow timer.
TEST_F(TcpTest, RetrySendUnackNeverKillsALiveConnection)
{
  const std::uint8_t id = Client();
  std::size_t sent = TheWire().sentByDevice.size();
  ZM740NET_RetrySendUnack(id);  // nothing unacknowledged: nothing sent
  EXPECT_EQ(TcpSegmentsSentSince(sent), 0u);

  static const std::uint8_t data[100] = {};
  std::uint32_t len = sizeof data;
  ASSERT_EQ(ZM740NET_SocketSend(id, data, &len), NET_OK);
  TheWire().toPeer.clear();  // lost on the wire
  sent = TheWire().sentByDevice.size();
  for (int i = 0; i < 20; ++i) ZM740NET_RetrySendUnack(id);
  EXPECT_EQ(TcpSegmentsSentSince(sent), 1u);  // once a flight: the rest is lwIP's timer's, with backoff
  TheWire().toPeer.clear();
  Elapse(4000);
  EXPECT_EQ(SocketInf[id].State, unsigned(SOCK_OPEN));
  EXPECT_EQ(Pcb(id)->unacked, nullptr);  // the timer's own retransmission got through
  ASSERT_NE(Accepted(), nullptr);
  EndEverything();
}

TEST_F(TcpTest, UnackQueriesAndRetriesLeaveOtherKindsOfSocketAlone)
{
  const std::uint8_t udp = Create(Template(PROTO_UDP, 6000, kPeerIp, 6000));
  const std::uint8_t raw = Create(Template(PROTO_IP_RAW, 253, kPeerIp, 0));
  for (std::uint8_t id : {udp, raw}) {
    EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 0);
    ZM740NET_RetrySendUnack(id);  // would crash treating the block as TCP
    EXPECT_EQ(ZM740SocketTcpDiscon(id), NET_ERR_NOT_OPEN);
  }
  ZM740SocketRecord stranger = SocketInf[udp];
  EXPECT_EQ(ZM740NET_QueryUnack(&stranger, nullptr, 0), 0);
  ZM740NET_RetrySendUnack(200);
  EndEverything();
}

}  // namespace
