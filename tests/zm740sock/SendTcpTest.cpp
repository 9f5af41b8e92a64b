// TCP sends over the wire: what a send accepts and reports, data handed over
// by copy or by reference (and overwritten as soon as the library says it is
// free), the send callback and the unacknowledged list, and a persistent send
// taking in acknowledgements itself.
#include "NetFixture.h"
#include "SendData.h"

#include "lwip/priv/tcp_priv.h"
#include "lwip/stats.h"
#include "netif/ethernet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kServerPort = 8001;

// The first `count` frames the device sent, into the peer (as Pump does).
void DeliverToPeer(std::size_t count)
{
  Wire &wire = TheWire();
  for (; count != 0 && !wire.toPeer.empty(); --count) {
    const Frame frame = wire.toPeer.front();
    wire.toPeer.pop_front();
    struct pbuf *p = pbuf_alloc(PBUF_RAW, u16_t(frame.size()), PBUF_POOL);
    if (p == nullptr) {
      ADD_FAILURE() << "no pool buffer for a frame to the peer";
      return;
    }
    pbuf_take(p, frame.data(), u16_t(frame.size()));
    if (PeerNetif().input(p, &PeerNetif()) != ERR_OK) pbuf_free(p);
  }
}

// What the send callback reported.
struct SentCall {
  ZM740SocketRecord *sock;
  UINT32 addr;
  UINT16 port;
  UINT8 *data;
  UINT32 count;
};
std::vector<SentCall> Calls;

void RecordCall(ZM740SocketRecord *sock, UINT32 addr, UINT16 port, UINT8 *data, UINT32 count)
{
  Calls.push_back({sock, addr, port, data, count});
}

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
    PeerResetsAll();
    listening_ = false;
    NetFixture::TearDown();
  }
  void Restart(std::uint32_t config, std::uint32_t flags)
  {
    Start(config, flags);
    start_ = PoolsInUse();
  }
  // A client socket connected to the peer's server by the library itself.
  std::uint8_t Connect(ZM740EventHandler handler = nullptr, std::uint16_t localPort = 7000)
  {
    if (!listening_) Listen();
    ZM740SocketRecord tmpl =
        Template(PROTO_TCP, localPort, kPeerIp, kServerPort, rings_[localPort % 2], sizeof rings_[0]);
    tmpl.EventHandler = handler;
    const std::uint8_t id = Create(tmpl);
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    Pump();
    EXPECT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
    return id;
  }
  struct tcp_pcb *Pcb(std::uint8_t id) const { return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb); }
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
    PeerResetsAll();
    listening_ = false;
    Pump();
    Elapse(500);
    const PoolUse now = PoolsInUse();
    EXPECT_TRUE(now == start_) << "now " << now << ", at the start " << start_;
  }

  // The peer's server: its connections close after the device's end.
  void Listen()
  {
    PeerListen(kServerPort, true);
    listening_ = true;
  }

  bool listening_ = false;
  PoolUse start_ = {};
  std::uint8_t rings_[2][512] = {};
  Bytes data_;  // zero-copy data stays put until the peer has it
};

// --- What a TCP send accepts ---

struct TcpCase {
  const char *name;
  std::uint32_t flags;
  std::uint32_t maxWrite;
  std::uint32_t room;  // free send buffer at the call
  std::uint32_t request;
  std::uint8_t code;
  std::uint32_t len;
};

void PrintTo(const TcpCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendTcpResultTest : public SendTcpTest, public ::testing::WithParamInterface<TcpCase> {};

TEST_P(SendTcpResultTest, AcceptsWhatFitsAndReportsIt)
{
  const TcpCase &c = GetParam();
  Restart(kEightSockets, c.flags);
  const std::uint8_t id = Connect();
  ZM740Cfg.TcpMaxWrite = c.maxWrite;
  struct tcp_pcb *pcb = Pcb(id);
  ASSERT_NE(pcb, nullptr);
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
  Bytes expected = filler;
  expected.insert(expected.end(), data_.begin(), data_.begin() + c.len);
  EXPECT_TRUE(SameBytes(PeerEnd().got, expected));
  ExpectPoolsBack();
}

constexpr std::uint32_t kWholeBuffer = TCP_SND_BUF;
constexpr std::uint32_t kCopy = CFG_TCP_COPY_LOOP;

INSTANTIATE_TEST_SUITE_P(Cases, SendTcpResultTest,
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
    Listen();
    const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, kServerPort, rings_[0], sizeof rings_[0]));
    ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    data_ = Pattern(10, 12);
    std::uint32_t len = 10;
    EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_ERR_NOT_OPEN);
    EXPECT_EQ(len, 0u);
    Pump();
    ASSERT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
    len = 10;
    EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
    Settle();
    EXPECT_TRUE(SameBytes(PeerEnd().got, data_));  // only the second send
    ExpectPoolsBack();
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
    ASSERT_EQ(Pcb(id)->state, CLOSE_WAIT);
    data_ = Pattern(10, 7);
    std::uint32_t len = 10;
    EXPECT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
    EXPECT_EQ(len, 10u);
    std::uint8_t question[8];
    len = sizeof question;
    ASSERT_EQ(ZM740NET_SocketRecv(id, question, &len), NET_OK);
    EXPECT_EQ(len, 8u);
    Settle();
    EXPECT_TRUE(SameBytes(PeerEnd().got, data_));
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
  struct tcp_pcb *pcb = Pcb(id);
  data_ = Pattern(5440 + 1960, 13);
  std::uint32_t written = 0;
  while (written < 5440) {
    std::uint32_t len = 5440 - written;
    ASSERT_EQ(ZM740NET_SocketSend(id, data_.data() + written, &len), NET_OK);
    written += len;
  }
  Settle();
  ASSERT_EQ(pcb->unacked, nullptr);
  ASSERT_EQ(pcb->snd_wnd, 400);  // what the peer has left

  const std::uint8_t *app = data_.data() + 5440;
  tcp_nagle_disable(pcb);
  for (std::uint32_t at = 0; at < 400; at += 100) {
    std::uint32_t len = 100;
    ASSERT_EQ(ZM740NET_SocketSend(id, app + at, &len), NET_OK);
  }
  ZM740Cfg.TcpMaxWrite = 1560;
  std::uint32_t len = 1560;
  ASSERT_EQ(ZM740NET_SocketSend(id, app + 400, &len), NET_OK);  // 1460 + 100, beyond the window
  ASSERT_EQ(TheWire().toPeer.size(), 4u);
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 6);

  Calls.clear();
  DeliverToPeer(1);  // the first small segment only
  ASSERT_NE(peer.pcb, nullptr);
  tcp_ack_now(peer.pcb);
  tcp_output(peer.pcb);
  ZM740NET_MainTask();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].sock, &SocketInf[id]);
  EXPECT_EQ(Calls[0].addr, 0u);
  EXPECT_EQ(Calls[0].port, 0);
  EXPECT_EQ(Calls[0].data, nullptr);
  EXPECT_EQ(Calls[0].count, 5u);

  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 5);
  UINT32 list[6];
  std::fill(std::begin(list), std::end(list), 0xA5A5A5A5u);
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], list, 8), 2);
  EXPECT_EQ(list[0], Address32(app + 400));  // unsent first
  EXPECT_EQ(list[1], Address32(app + 1860));
  EXPECT_EQ(list[2], 0xA5A5A5A5u);  // nothing past `size`
  ASSERT_EQ(ZM740NET_QueryUnack(&SocketInf[id], list, 20), 5);
  const UINT32 expected[5] = {Address32(app + 400), Address32(app + 1860), Address32(app + 100), Address32(app + 200),
                              Address32(app + 300)};
  EXPECT_TRUE(std::equal(expected, expected + 5, list));
  EXPECT_EQ(list[5], 0xA5A5A5A5u);

  // The peer reads: everything goes and is acknowledged; the last report is 0.
  peer.reads = true;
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

  const ZM740SocketRecord copy = SocketInf[id];
  EXPECT_EQ(ZM740NET_QueryUnack(&copy, nullptr, 0), 0);
  const auto *inside =
      reinterpret_cast<const ZM740SocketRecord *>(reinterpret_cast<const std::uint8_t *>(&SocketInf[id]) + 4);
  EXPECT_EQ(ZM740NET_QueryUnack(inside, nullptr, 0), 0);
  SocketInf[SocketNum] = SocketInf[id];  // a record of the array, past the sockets
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[SocketNum], nullptr, 0), 0);
  std::memset(&SocketInf[SocketNum], 0, sizeof SocketInf[SocketNum]);

  ASSERT_EQ(ZM740NET_SocketClose(id, 2), NET_OK);
  UINT32 list[2] = {1, 1};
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
    if (UINT32(list[i] - start) < Buffer.size) return true;
  }
  return false;
}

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
  int closeMode;  // -1: left open
  std::uint32_t length;
};

void PrintTo(const PoisonCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendPoisonTest : public SendTcpTest, public ::testing::WithParamInterface<PoisonCase> {};

TEST_P(SendPoisonTest, PeerGetsTheBytesAsSent)
{
  const PoisonCase &c = GetParam();
  const std::uint8_t id = Connect(PoisonOnAck);
  ZM740Cfg.TcpMaxWrite = c.length;
  data_ = Pattern(c.length, 16);
  const Bytes sent = data_;
  Buffer = Poison{data_.data(), data_.size(), false};
  if (c.unresolved) etharp_cleanup_netif(&ZM740NetIf);
  std::uint32_t len = c.length;
  ASSERT_EQ(ZM740NET_SocketSend(id, data_.data(), &len), NET_OK);
  ASSERT_EQ(len, c.length);
  if (c.closeMode >= 0) {
    ASSERT_EQ(ZM740NET_SocketClose(id, std::uint8_t(c.closeMode)), NET_OK);
    PoisonWhenFree(&SocketInf[id]);
    EXPECT_TRUE(Buffer.done);  // a closed slot refers to nothing
  }
  Pump();
  Elapse(6000);
  EXPECT_TRUE(Buffer.done);
  EXPECT_TRUE(SameBytes(PeerEnd().got, sent));
  ExpectPoolsBack();
}

INSTANTIATE_TEST_SUITE_P(Ways, SendPoisonTest,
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
  const bool tick = p->len >= SIZEOF_ETH_HDR && bytes[12] == 0x88 && bytes[13] == 0xB5;
  const err_t result = ethernet_input(p, netif);
  if (tick) {
    if (++Carrier.ticks % Carrier.every == 0) DeliverToPeer(TheWire().toPeer.size());
    TheWire().toDevice.push_back(TickFrame());
  }
  return result;
}

struct PersistentCase {
  const char *name;
  int every;  // the peer answers every `every` passes
  std::uint8_t code;
  std::uint32_t length;  // accepted, and what the peer gets
};

void PrintTo(const PersistentCase &c, std::ostream *out)
{
  *out << c.name;
}

class SendPersistentTcpTest : public SendTcpTest, public ::testing::WithParamInterface<PersistentCase> {};

// The passes take acknowledgements in as they come; a pass that finds the
// send buffer still full ends the call, and *len says what was accepted.
TEST_P(SendPersistentTcpTest, CopyingSendGoesOnWhileAcknowledgementsCome)
{
  const PersistentCase &c = GetParam();
  Restart(kEightSockets | kPersistentSend, CFG_TCP_COPY_LOOP);
  const std::uint8_t id = Connect();
  Settle();
  Carrier = SlowWire{c.every, 0};
  const Bytes data = Pattern(20000, 17);
  std::uint32_t len = 20000;
  TheWire().toDevice.push_back(TickFrame());
  ZM740NetIf.input = InputCarryingTheWire;
  const std::uint8_t code = ZM740NET_SocketSend(id, data.data(), &len);
  ZM740NetIf.input = ethernet_input;
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(len, c.length);
  EXPECT_LE(Carrier.ticks, 200);
  Settle();
  EXPECT_TRUE(SameBytes(PeerEnd().got, Slice(data, 0, len)));
  ExpectPoolsBack();
}

INSTANTIATE_TEST_SUITE_P(
    Wires, SendPersistentTcpTest,
    ::testing::Values(PersistentCase{"PeerAnswersEveryPass", 1, NET_OK, 20000},
                      PersistentCase{"PeerAnswersEveryFifthPass", 5, NET_ERR_NO_MEMORY, TCP_SND_BUF}),
    [](const ::testing::TestParamInfo<PersistentCase> &info) { return std::string(info.param.name); });

}  // namespace
