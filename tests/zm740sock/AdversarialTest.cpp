// An application that calls anything from its event handlers: closes the
// socket it is told about, aborts it, sends persistently, runs the main
// task, opens another socket in the freed slot. Whatever it does, no
// callback may touch a block lwIP has freed (built under ASan and UBSan too).
#include "NetFixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kPeerPort = 8000;
constexpr std::uint16_t kDeviceTcpPort = 7000;
constexpr std::uint16_t kDeviceUdpPort = 6000;
constexpr std::uint32_t kPersistent = 1u << 25;

std::uint8_t Ring[1024];
std::uint8_t OtherRing[256];
std::uint8_t Payload[3000];

struct Action {
  const char *name;
  void (*run)(std::uint8_t index);
};

void Close0(std::uint8_t index)
{
  ZM740NET_SocketClose(index, 0);
}
void Close1(std::uint8_t index)
{
  ZM740NET_SocketClose(index, 1);
}
void Close2(std::uint8_t index)
{
  ZM740NET_SocketClose(index, 2);
}
void MainTask(std::uint8_t)
{
  ZM740NET_MainTask();
}
void Send(std::uint8_t index)
{
  std::uint32_t len = sizeof Payload;
  ZM740NET_SocketSend(index, Payload, &len);
}
void Receive(std::uint8_t index)
{
  std::uint8_t out[64];
  std::uint32_t len = sizeof out;
  ZM740NET_SocketRecv(index, out, &len);
}
void Disconnect(std::uint8_t index)
{
  ZM740SocketTcpDiscon(index);
}
void NewRing(std::uint8_t index)
{
  ZM740NET_ModifyRecvBuf(index, OtherRing, sizeof OtherRing);
}
void RetryUnacked(std::uint8_t index)
{
  ZM740NET_RetrySendUnack(index);
  ZM740NET_QueryUnack(&SocketInf[index], nullptr, 0);
}
// Closes, then takes the freed slot for a new socket of the other kind.
void CloseAndReopen(std::uint8_t index)
{
  const bool wasTcp = SocketInf[index].Protocol == PROTO_TCP;
  ZM740NET_SocketClose(index, 1);
  ZM740SocketRecord tmpl = {};
  tmpl.Protocol = wasTcp ? PROTO_UDP : PROTO_TCP;
  tmpl.LocalPort = 6500;
  std::memcpy(tmpl.RemoteAddr, kPeerIp, 4);
  tmpl.RemotePort = 6500;
  tmpl.RingStart = OtherRing;
  tmpl.RingSize = sizeof OtherRing;
  std::uint8_t id = 0;
  ZM740NET_SocketCreat(&id, &tmpl);
}
void CloseThenMainTask(std::uint8_t index)
{
  ZM740NET_SocketClose(index, 1);
  ZM740NET_MainTask();
  Send(index);
}

const Action kActions[] = {
    {"close", Close0},
    {"close with reset", Close1},
    {"close without reset", Close2},
    {"main task", MainTask},
    {"send", Send},
    {"receive", Receive},
    {"disconnect", Disconnect},
    {"new ring", NewRing},
    {"retry unacknowledged", RetryUnacked},
    {"close and reopen", CloseAndReopen},
    {"close, main task, send", CloseThenMainTask},
};

const Action *Current;
int HandlerCalls;

// Acts on the first event only: a send from every acknowledgement would
// keep the wire busy for ever.
void Handler(ZM740SocketRecord *sock, UINT32, UINT16, UINT8 *, UINT32)
{
  if (++HandlerCalls == 1) Current->run(std::uint8_t(sock - SocketInf));
}

class AdversarialTest : public NetFixture, public ::testing::WithParamInterface<Action> {
 protected:
  void SetUp() override
  {
    Current = &GetParam();
    HandlerCalls = 0;
    for (std::size_t i = 0; i < sizeof Payload; ++i) Payload[i] = std::uint8_t(i);
  }
};

// The send callback: the handler runs when the peer acknowledges our data,
// with an acknowledgement of its own or one that carries the peer's data (a
// request/response peer): lwIP must get that data back whatever the handler ends.
TEST_P(AdversarialTest, FromTheSendCallback)
{
  for (bool ackCarriesData : {false, true}) {
    for (std::uint32_t mode : {0u, kPersistent}) {
      for (std::uint32_t flags : {0u, unsigned(CFG_TCP_COPY_LOOP)}) {
        SCOPED_TRACE(testing::Message() << "ack carries data " << ackCarriesData << ", mode " << mode << " flags "
                                        << flags);
        Start(kEightSockets | mode, flags);
        PeerListen(kPeerPort);
        ZM740SocketRecord tmpl = Template(PROTO_TCP, kDeviceTcpPort, kPeerIp, kPeerPort, Ring, sizeof Ring);
        tmpl.EventHandler = Handler;
        const std::uint8_t id = Create(tmpl);
        ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
        Pump();
        ASSERT_NE(Accepted(), nullptr);
        std::uint32_t len = 1000;
        ASSERT_EQ(ZM740NET_SocketSend(id, Payload, &len), NET_OK);
        // The peer holds back its acknowledgement (no time passes): its answer carries it.
        if (ackCarriesData) Pump();
        tcp_write(Accepted(), "data for the ring", 17, TCP_WRITE_FLAG_COPY);
        tcp_output(Accepted());
        Pump();
        Elapse(1000);
        EXPECT_GT(HandlerCalls, 0);
        // The peer ends its side too, so that a close in order can finish.
        if (Accepted() != nullptr) tcp_close(Accepted());
        EndEverything();
        TearDown();
        HandlerCalls = 0;
      }
    }
  }
}

// The UDP receive callback: the handler runs for each datagram.
TEST_P(AdversarialTest, FromTheUdpReceiveCallback)
{
  for (std::uint32_t mode : {0u, kPersistent}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    Start(kEightSockets | mode);
    ZM740SocketRecord tmpl = Template(PROTO_UDP, kDeviceUdpPort, kPeerIp, kPeerPort, Ring, sizeof Ring);
    tmpl.EventHandler = Handler;
    const std::uint8_t id = Create(tmpl);
    Pump();  // ARP answered
    struct udp_pcb *peer = udp_new();
    ip_addr_t from, to;
    ZM740IpFromBytes(&from, kPeerIp);
    ZM740IpFromBytes(&to, kDeviceIp);
    udp_bind(peer, &from, kPeerPort);
    for (int datagram = 0; datagram < 3; ++datagram) {
      struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, 100, PBUF_RAM);
      std::memset(p->payload, datagram, 100);
      udp_sendto(peer, p, &to, kDeviceUdpPort);
      pbuf_free(p);
      Pump();
    }
    udp_remove(peer);
    EXPECT_GT(HandlerCalls, 0);
    (void)id;
    EndEverything();
    TearDown();
    HandlerCalls = 0;
  }
}

// A broadcast reaches every socket on its port in one walk of lwIP's UDP
// blocks; whatever a handler does to its own socket, the walk must not stand
// on a freed block (seen under ASan) and every socket still hears it.
const std::uint8_t kBroadcast[4] = {255, 255, 255, 255};
constexpr int kSharingSockets = 3;
int BroadcastCalls;

ZM740SocketRecord BroadcastListener(ZM740EventHandler handler)
{
  ZM740SocketRecord tmpl =
      LibraryFixture::Template(PROTO_UDP, kDeviceUdpPort, kBroadcast, kPeerPort, OtherRing, sizeof OtherRing);
  tmpl.EventHandler = handler;
  return tmpl;
}

void HeardAgain(ZM740SocketRecord *, UINT32, UINT16, UINT8 *, UINT32)
{
  ++BroadcastCalls;
}

void CloseOnBroadcast(ZM740SocketRecord *sock, UINT32, UINT16, UINT8 *, UINT32)
{
  ++BroadcastCalls;
  EXPECT_EQ(ZM740NET_SocketClose(std::uint8_t(sock - SocketInf), 0), NET_OK);
}

void ReopenOnBroadcast(ZM740SocketRecord *sock, UINT32, UINT16, UINT8 *, UINT32)
{
  ++BroadcastCalls;
  EXPECT_EQ(ZM740NET_SocketClose(std::uint8_t(sock - SocketInf), 0), NET_OK);
  ZM740SocketRecord tmpl = BroadcastListener(HeardAgain);
  std::uint8_t id = 0;
  EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_OK);
}

void AnswerBroadcast(ZM740SocketRecord *sock, UINT32, UINT16, UINT8 *, UINT32)
{
  ++BroadcastCalls;
  std::uint32_t len = 20;
  EXPECT_EQ(ZM740NET_SocketUdpSendTo(std::uint8_t(sock - SocketInf), Payload, &len, kPeerIp, kPeerPort), NET_OK);
}

struct BroadcastCase {
  const char *name;
  ZM740EventHandler handler;
  int heardAfter;  // handler calls for a second broadcast
};

const BroadcastCase kBroadcastCases[] = {
    {"close", CloseOnBroadcast, 0},
    {"close and re-create", ReopenOnBroadcast, kSharingSockets},
    {"send", AnswerBroadcast, kSharingSockets},
};

class BroadcastTest : public NetFixture, public ::testing::WithParamInterface<BroadcastCase> {
 protected:
  void Broadcast()
  {
    struct udp_pcb *peer = udp_new();
    ip_addr_t from, to;
    ZM740IpFromBytes(&from, kPeerIp);
    ZM740IpFromBytes(&to, kBroadcast);
    udp_bind(peer, &from, kPeerPort);
    struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, 30, PBUF_RAM);
    std::memset(p->payload, 0x42, 30);
    udp_sendto(peer, p, &to, kDeviceUdpPort);
    pbuf_free(p);
    udp_remove(peer);
    Pump();
  }
};

TEST_P(BroadcastTest, EveryHandlerMayEndItsSocket)
{
  Start(kEightSockets);
  for (int i = 0; i < kSharingSockets; ++i) Create(BroadcastListener(GetParam().handler));
  ip4_addr_t peer;
  ZM740IpFromBytes(&peer, kPeerIp);
  etharp_request(&ZM740NetIf, &peer);  // answers go straight out
  Pump();
  BroadcastCalls = 0;
  Broadcast();
  EXPECT_EQ(BroadcastCalls, kSharingSockets);
  BroadcastCalls = 0;
  Broadcast();
  EXPECT_EQ(BroadcastCalls, GetParam().heardAfter);
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Handlers, BroadcastTest, ::testing::ValuesIn(kBroadcastCases), CaseName<BroadcastCase>);

// A persistent TCP send runs the main task to take in acknowledgements; made
// from a handler, that would take in the next frame inside lwIP's input of
// the one the handler is answering.
int Depth;
int DeepestDepth;
std::uint8_t TcpSlot;

void SendOnTcp(ZM740SocketRecord *, UINT32, UINT16, UINT8 *, UINT32)
{
  ++HandlerCalls;
  ++Depth;
  DeepestDepth = std::max(DeepestDepth, Depth);
  std::uint32_t len = 500;
  EXPECT_EQ(ZM740NET_SocketSend(TcpSlot, Payload, &len), NET_OK);
  EXPECT_EQ(len, 500u);
  --Depth;
}

class NestingTest : public NetFixture {};

TEST_F(NestingTest, PersistentSendFromAHandlerDoesNotEnterTheMainTaskAgain)
{
  Start(kEightSockets | kPersistent, CFG_TCP_COPY_LOOP);
  PeerListen(kPeerPort);
  TcpSlot = Create(Template(PROTO_TCP, kDeviceTcpPort, kPeerIp, kPeerPort, Ring, sizeof Ring));
  ASSERT_EQ(ZM740NET_SocketConnect(TcpSlot), NET_OK);
  ZM740SocketRecord tmpl = Template(PROTO_UDP, kDeviceUdpPort, kPeerIp, kPeerPort, OtherRing, sizeof OtherRing);
  tmpl.EventHandler = SendOnTcp;
  Create(tmpl);
  Pump();
  ASSERT_NE(Accepted(), nullptr);

  struct udp_pcb *peer = udp_new();
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  udp_bind(peer, &from, kPeerPort);
  for (int datagram = 0; datagram < 2; ++datagram) {  // both wait for the same main-task pass
    struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, 10, PBUF_RAM);
    std::memset(p->payload, datagram, 10);
    udp_sendto(peer, p, &to, kDeviceUdpPort);
    pbuf_free(p);
  }
  udp_remove(peer);
  Depth = DeepestDepth = HandlerCalls = 0;
  Pump();
  EXPECT_EQ(DeepestDepth, 1);
  EXPECT_EQ(HandlerCalls, 2);
  Elapse(500);  // the peer's delayed acknowledgement
  EXPECT_EQ(static_cast<struct tcp_pcb *>(SocketInf[TcpSlot].ConnPcb)->unacked, nullptr);  // both sends arrived
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Handlers, AdversarialTest, ::testing::ValuesIn(kActions), CaseName<Action>);

}  // namespace
