// Peers on a hostile LAN: resets, FINs and data forged into every state of a
// connection, segments without a valid acknowledgement, a spoofed SYN flood,
// a tiny MSS and a peer that vanishes with data in flight.
#include "SegmentForge.h"

#include "ZM740NetifOpts.h"
#include "lwip/priv/tcp_priv.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPeerPort = 8000;
constexpr std::uint16_t kDevicePort = 7000;
// lwIP lets go of the packet an unanswered ARP request held after 5 ticks of 1 s.
constexpr std::uint32_t kUnansweredArpMs = 6000;

std::uint8_t Ring[2048];
std::uint8_t SmallRing[100];

struct tcp_pcb *Pcb(std::uint8_t id)
{
  return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb);
}

class HostilePeerTest : public NetFixture {
 protected:
  std::uint8_t Connected()
  {
    PeerListen(kPeerPort);
    const std::uint8_t id = Create(Template(PROTO_TCP, kDevicePort, kPeerIp, kPeerPort, Ring, sizeof Ring));
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    Pump();
    EXPECT_NE(Accepted(), nullptr);
    ZM740NET_GetSocketInt(id);  // the connect
    return id;
  }

  void PeerSends(const std::string &data, bool thenCloses)
  {
    ASSERT_EQ(tcp_write(Accepted(), data.data(), u16_t(data.size()), TCP_WRITE_FLAG_COPY), ERR_OK);
    if (thenCloses) {
      ASSERT_EQ(tcp_close(Accepted()), ERR_OK);
    }
    tcp_output(Accepted());
  }
};

// --- A reset ends the slot at once in every state; a FIN or data does not time it out.

enum class Reach { Established, CloseWait, FinWait1, FinWait2, Closing, LastAck, FinWait1Holding, FinWait2Holding };

struct StateCase {
  const char *name;
  Reach reach;
  enum tcp_state state;
};

const StateCase kStates[] = {
    {"established", Reach::Established, ESTABLISHED},
    {"close-wait", Reach::CloseWait, CLOSE_WAIT},
    {"fin-wait-1", Reach::FinWait1, FIN_WAIT_1},
    {"fin-wait-2", Reach::FinWait2, FIN_WAIT_2},
    {"closing", Reach::Closing, CLOSING},
    {"last-ack", Reach::LastAck, LAST_ACK},
    {"fin-wait-1 holding refused data", Reach::FinWait1Holding, FIN_WAIT_1},
    {"fin-wait-2 holding refused data", Reach::FinWait2Holding, FIN_WAIT_2},
};

class StateTest : public HostilePeerTest, public ::testing::WithParamInterface<StateCase> {
 protected:
  // The ring shrinks below the window already promised; lwIP holds the rest.
  void HoldRefusedData(std::uint8_t id)
  {
    ZM740NET_ModifyRecvBuf(id, SmallRing, sizeof SmallRing);
    PeerSends(std::string(1000, 'h'), false);
    Pump();
    ASSERT_NE(Pcb(id)->refused_data, nullptr);
  }

  std::uint8_t Reached()
  {
    const std::uint8_t id = Connected();
    const Reach reach = GetParam().reach;
    if (reach == Reach::FinWait1Holding) HoldRefusedData(id);
    if (reach == Reach::CloseWait || reach == Reach::LastAck) {
      PeerSends("unread", true);  // the unread data keeps our end back
      Pump();
    }
    if (reach == Reach::LastAck) {
      std::uint32_t len = sizeof Ring;
      ZM740NET_SocketRecv(id, nullptr, &len);  // read: our FIN goes out, the peer hears nothing
      RunDeviceAlone();
    }
    if (reach == Reach::FinWait1 || reach == Reach::FinWait1Holding || reach == Reach::Closing) {
      ZM740SocketTcpDiscon(id);
      RunDeviceAlone();
    }
    if (reach == Reach::Closing) {
      ForgedSegment fin = FromPeerOf(Pcb(id), TCP_FIN | TCP_ACK);
      fin.ack -= 1;  // our FIN is not acknowledged
      SendToDevice(fin);
      RunDeviceAlone();
    }
    if (reach == Reach::FinWait2 || reach == Reach::FinWait2Holding) {
      ZM740SocketTcpDiscon(id);
      Pump();
    }
    if (reach == Reach::FinWait2Holding) HoldRefusedData(id);
    return id;
  }
};

TEST_P(StateTest, AResetEndsTheSlotAtOnce)
{
  const std::uint8_t id = Reached();
  ASSERT_EQ(Pcb(id)->state, GetParam().state);
  SendToDevice(FromPeerOf(Pcb(id), TCP_RST | TCP_ACK));
  RunDeviceAlone(1);
  EXPECT_EQ(SocketInf[id].State, std::uint32_t(SOCK_FREE));
  EXPECT_EQ(ZM740NET_GetSocketInt(id), SINT_TIMEOUT);
  EndEverything();
}

TEST_P(StateTest, AFinOrDataDoesNotTimeItOut)
{
  for (std::uint8_t flags : {std::uint8_t(TCP_FIN | TCP_ACK), std::uint8_t(TCP_PSH | TCP_ACK)}) {
    SCOPED_TRACE(flags & TCP_FIN ? "FIN" : "data");
    const std::uint8_t id = Reached();
    ASSERT_EQ(Pcb(id)->state, GetParam().state);
    SendToDevice(FromPeerOf(Pcb(id), flags, flags & TCP_FIN ? "" : "more"));
    RunDeviceAlone(1);
    EXPECT_EQ(ZM740NET_GetSocketInt(id) & SINT_TIMEOUT, 0);
    EndEverything();
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(States, StateTest, ::testing::ValuesIn(kStates), CaseName<StateCase>);

// --- Data must come with a valid acknowledgement.

TEST_F(HostilePeerTest, DataWithoutAValidAcknowledgementIsDropped)
{
  const std::uint8_t id = Connected();
  ForgedSegment noAck = FromPeerOf(Pcb(id), TCP_PSH, "no ack");
  ForgedSegment unsent = FromPeerOf(Pcb(id), TCP_PSH | TCP_ACK, "acks what was never sent");
  unsent.ack += 100000;
  const std::size_t before = TheWire().sentByDevice.size();
  for (const ForgedSegment &segment : {noAck, unsent}) {
    SCOPED_TRACE(segment.payload);
    SendToDevice(segment);
    RunDeviceAlone(1);
    EXPECT_EQ(SocketInf[id].RingCount, 0u);
  }
  EXPECT_EQ(TcpSegmentsSentSince(before), 1u);  // the acknowledgement the second one asks for
  SendToDevice(FromPeerOf(Pcb(id), TCP_PSH | TCP_ACK, "valid"));
  RunDeviceAlone(1);
  EXPECT_EQ(SocketInf[id].RingCount, 5u);
  EndEverything();
}

// --- Close modes beyond the three it knows change nothing.

TEST_F(HostilePeerTest, AnUnknownCloseModeIsRefusedAndChangesNothing)
{
  const std::uint8_t id = Connected();
  for (std::uint8_t mode : {3, 4, 255}) {
    SCOPED_TRACE(int(mode));
    const ZM740SocketRecord before = SocketInf[id];
    EXPECT_EQ(ZM740NET_SocketClose(id, mode), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(std::memcmp(&before, &SocketInf[id], sizeof before), 0);
    EXPECT_EQ(Pcb(id)->state, ESTABLISHED);
  }
  std::uint32_t len = 5;
  EXPECT_EQ(ZM740NET_SocketSend(id, reinterpret_cast<const UINT8 *>("still"), &len), NET_OK);
  EXPECT_EQ(len, 5u);
  EndEverything();
}

// --- A spoofed SYN flood: the half-open blocks stay bounded and a real client is served.

const std::uint8_t kSpoofed[4] = {192, 168, 1, 99};
constexpr std::uint16_t kListenPort = 7100;

class SynFloodTest : public HostilePeerTest {
 protected:
  std::uint8_t listener_ = 0;

  void SetUp() override
  {
    Start(kEightSockets);
    listener_ = Create(Template(PROTO_TCP, kListenPort, kPeerIp, 0));
    ASSERT_EQ(ZM740NET_SocketListen(listener_), NET_OK);
  }

  // SYNs from as many made-up hosts of the subnet, 100 a second.
  void Flood(int syns)
  {
    for (int i = 0; i < syns; ++i) {
      const std::uint8_t host[4] = {192, 168, 1, std::uint8_t(100 + i % 100)};
      SendToDevice({host, std::uint16_t(20000 + i), kListenPort, TCP_SYN, std::uint32_t(i) * 7919u, 0, {}, {}});
      ZM740NET_TimeIsr(10);
      RunDeviceAlone(1);
    }
  }

  // A client of the peer's stack connecting to the device's listener.
  static struct tcp_pcb *Client()
  {
    struct tcp_pcb *client = tcp_new();
    ip_addr_t device, peer;
    ZM740IpFromBytes(&device, kDeviceIp);
    ZM740IpFromBytes(&peer, kPeerIp);
    EXPECT_EQ(tcp_bind(client, &peer, 0), ERR_OK);
    EXPECT_EQ(tcp_connect(client, &device, kListenPort, nullptr), ERR_OK);
    return client;
  }

  static bool PeerResolved()
  {
    ip4_addr_t peer;
    ZM740IpFromBytes(&peer, kPeerIp);
    struct eth_addr *hardware;
    const ip4_addr_t *entry;
    return etharp_find_addr(&ZM740NetIf, &peer, &hardware, &entry) >= 0;
  }

  static int HalfOpen()
  {
    int count = 0;
    for (struct tcp_pcb *pcb = tcp_active_pcbs; pcb != nullptr; pcb = pcb->next) count += pcb->state == SYN_RCVD;
    return count;
  }
};

TEST_F(SynFloodTest, HalfOpenBlocksStayBoundedAndARealClientIsServed)
{
  ip4_addr_t peer;
  ZM740IpFromBytes(&peer, kPeerIp);
  etharp_request(&ZM740NetIf, &peer);
  Pump();
  ASSERT_TRUE(PeerResolved());
  Flood(3 * MEMP_NUM_TCP_PCB);
  EXPECT_EQ(HalfOpen(), ZM740_HALF_OPEN_PER_LISTENER);
  // The answers to made-up hosts took no ARP entry from a real one.
  EXPECT_TRUE(PeerResolved());

  struct tcp_pcb *client = Client();
  Pump();
  EXPECT_EQ(client->state, ESTABLISHED);
  int connected = 0;
  for (std::uint8_t slot = 0; slot < SocketNum; ++slot) connected += (ZM740NET_GetSocketInt(slot) & SINT_CONNECT) != 0;
  EXPECT_EQ(connected, 1);
  tcp_abort(client);

  Elapse(ZM740_HALF_OPEN_MS + TCP_SLOW_INTERVAL);
  EXPECT_EQ(HalfOpen(), 0);
  Elapse(kUnansweredArpMs);  // the last SYN-ACK waited for a spoofed address
  EndEverything();
}

// Real clients connecting all at once, more than a listener's share of
// half-open blocks: none is cut off mid-handshake; the SYNs beyond the share
// wait for their senders' next try.
TEST_F(SynFloodTest, ABurstOfRealClientsIsServedWithoutResets)
{
  Start(24 | (4 << 5) | (2 << 9) | (1 << 13));
  listener_ = Create(Template(PROTO_TCP, kListenPort, kPeerIp, 0));
  ASSERT_EQ(ZM740NET_SocketListen(listener_), NET_OK);
  constexpr int kClients = ZM740_HALF_OPEN_PER_LISTENER + 2;
  std::vector<struct tcp_pcb *> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(Client());
  Pump();
  Elapse(6000);  // the peer sends a SYN again after 3 s (Linux: 1 s)
  int connected = 0;
  for (std::uint8_t slot = 0; slot < SocketNum; ++slot) connected += (ZM740NET_GetSocketInt(slot) & SINT_CONNECT) != 0;
  EXPECT_EQ(connected, kClients);
  for (struct tcp_pcb *client : clients) {
    EXPECT_EQ(client->state, ESTABLISHED);
    tcp_abort(client);
  }
  Pump();
  EndEverything();
}

// --- lwIP frees a block in TIME-WAIT to make room for a new one within the
// same input that brought it there: still an orderly end.

TEST_F(HostilePeerTest, ABlockPushedOutOfTimeWaitEndedInOrder)
{
  const std::uint8_t id = Connected();
  const std::uint8_t listener = Create(Template(PROTO_TCP, kListenPort, kPeerIp, 0));
  ASSERT_EQ(ZM740NET_SocketListen(listener), NET_OK);
  ZM740SocketTcpDiscon(id);
  Pump();
  ASSERT_EQ(Pcb(id)->state, FIN_WAIT_2);
  // The pool runs dry (with pools from malloc it never does: the block then
  // leaves TIME-WAIT at the next pass, as the library ends it).
  std::vector<struct tcp_pcb *> fillers;
  for (struct tcp_pcb *pcb; fillers.size() < 4 * MEMP_NUM_TCP_PCB && (pcb = tcp_new()) != nullptr;) {
    fillers.push_back(pcb);
  }
  tcp_close(Accepted());  // the peer's FIN and a SYN arrive in one pass
  SendToDevice({kSpoofed, 20000, kListenPort, TCP_SYN, 1234, 0, {}, {}});
  RunDeviceAlone(2);
  EXPECT_EQ(ZM740NET_GetSocketInt(id), SINT_DISCONNECT);
  for (struct tcp_pcb *pcb : fillers) tcp_close(pcb);
  Elapse(kUnansweredArpMs);  // the SYN-ACK waited for a spoofed address
  EndEverything();
}

// --- Any MSS the peer announces, down to one byte, carries every byte sent.

std::string Received;

err_t Collect(void *, struct tcp_pcb *pcb, struct pbuf *p, err_t)
{
  if (p == nullptr) return ERR_OK;
  std::string piece(p->tot_len, '\0');
  pbuf_copy_partial(p, &piece[0], p->tot_len, 0);
  Received += piece;
  tcp_recved(pcb, p->tot_len);
  pbuf_free(p);
  return ERR_OK;
}

struct MssCase {
  u16_t mss;
  std::uint32_t bytes;
};

class SmallMssTest : public HostilePeerTest, public ::testing::WithParamInterface<MssCase> {
 protected:
  void TearDown() override
  {
    PeerNetif().mtu = 1500;
    HostilePeerTest::TearDown();
  }
};

std::uint8_t Outgoing[65536];

TEST_P(SmallMssTest, EveryByteArrives)
{
  for (std::size_t i = 0; i < sizeof Outgoing; ++i) Outgoing[i] = std::uint8_t(i * 31 + i / 251);
  for (std::uint32_t flags : {0u, unsigned(CFG_TCP_COPY_LOOP)}) {
    SCOPED_TRACE(flags != 0 ? "copying" : "zero-copy");
    Start(kEightSockets, flags);
    PeerNetif().mtu = u16_t(GetParam().mss + IP_HLEN + TCP_HLEN);  // the peer announces this MSS
    const std::uint8_t id = Connected();
    ASSERT_EQ(Pcb(id)->mss, GetParam().mss);
    tcp_recv(Accepted(), Collect);
    Received.clear();
    std::uint32_t sent = 0;
    for (int round = 0; round < 200000 && Received.size() < GetParam().bytes; ++round) {
      if (sent < GetParam().bytes) {
        // Zero-copy takes no more than the send buffer holds.
        std::uint32_t len = std::min<std::uint32_t>(GetParam().bytes - sent, 2 * TCP_MSS);
        const UINT8 code = ZM740NET_SocketSend(id, Outgoing + sent, &len);
        ASSERT_TRUE(code == NET_OK || code == NET_ERR_NO_MEMORY) << int(code);
        sent += len;
      }
      Elapse(50);
    }
    ASSERT_EQ(Received.size(), GetParam().bytes);
    EXPECT_EQ(std::memcmp(Received.data(), Outgoing, GetParam().bytes), 0);
    EndEverything();
    TearDown();
  }
}

const MssCase kMssCases[] = {{1, 3000}, {88, 65536}, {536, 65536}, {1460, 65536}};

INSTANTIATE_TEST_SUITE_P(Mss, SmallMssTest, ::testing::ValuesIn(kMssCases),
                         [](const testing::TestParamInfo<MssCase> &info) {
                           return "mss" + std::to_string(info.param.mss);
                         });

// --- A peer that vanishes with data in flight: retransmissions back off and
// the connection is given up after lwIP's usual time, however often the
// application asks for a retransmission.

struct Vanishing {
  std::vector<std::uint32_t> resent;  // ms at which the data went out again
  std::uint32_t endedAt = 0;  // ms at which the slot timed out
};

class VanishingPeerTest : public HostilePeerTest {
 protected:
  Vanishing Watch(std::uint32_t forceEveryMs)
  {
    Start(kEightSockets);
    const std::uint8_t id = Connected();
    std::uint32_t len = 1000;
    EXPECT_EQ(ZM740NET_SocketSend(id, Outgoing, &len), NET_OK);
    RunDeviceAlone(1);
    Vanishing seen;
    std::size_t before = TheWire().sentByDevice.size();
    constexpr std::uint32_t kStepMs = 50;
    for (std::uint32_t now = kStepMs; now < 60u * 60u * 1000u; now += kStepMs) {
      ZM740NET_TimeIsr(kStepMs);
      RunDeviceAlone(1);
      if (forceEveryMs != 0 && now % forceEveryMs == 0) ZM740NET_RetrySendUnack(id);
      if (TcpSegmentsSentSince(before) != 0) seen.resent.push_back(now);
      before = TheWire().sentByDevice.size();
      if (ZM740NET_GetSocketInt(id) & SINT_TIMEOUT) {
        seen.endedAt = now;
        break;
      }
    }
    Elapse(kUnansweredArpMs);  // the last retransmission waited for the gone peer's address
    EndEverything();
    TearDown();
    return seen;
  }
};

TEST_F(VanishingPeerTest, RetransmissionsBackOffWhoeverAsks)
{
  const Vanishing plain = Watch(0);
  const Vanishing forced = Watch(100);
  ASSERT_NE(plain.endedAt, 0u);
  ASSERT_NE(forced.endedAt, 0u);
  for (const Vanishing *run : {&plain, &forced}) {
    for (std::size_t i = 2; i < run->resent.size(); ++i) {
      EXPECT_GT(run->resent[i] - run->resent[i - 1], run->resent[i - 1] - run->resent[i - 2]) << "resent " << i;
    }
  }
  EXPECT_LE(forced.resent.size(), plain.resent.size() + 1);
  EXPECT_GE(forced.endedAt, plain.endedAt * 9 / 10) << "plain " << plain.endedAt;
}

}  // namespace
