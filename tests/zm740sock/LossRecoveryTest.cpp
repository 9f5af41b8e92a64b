// Loss on the wire: segments that arrive ahead of a gap are kept (inside the
// window and the pool's share only, whatever a hostile peer sends), and a
// segment of ours the peer's SACK blocks show lost goes out again at once.
#include "SegmentForge.h"

#include "ZM740NetifOpts.h"
#include "lwip/priv/tcp_priv.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPeerPort = 8100;
constexpr std::uint16_t kDevicePort = 7100;
constexpr std::uint32_t kRingBytes = 512;  // the window: a segment can reach past it in one frame

std::uint8_t Rings[6][kRingBytes];

struct tcp_pcb *Pcb(std::uint8_t id)
{
  return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb);
}

std::uint32_t QueuedBytes(const struct tcp_pcb *pcb)
{
  std::uint32_t bytes = 0;
  for (const struct tcp_seg *seg = pcb->ooseq; seg != nullptr; seg = seg->next) bytes += TCP_TCPLEN(seg);
  return bytes;
}

std::uint32_t QueuedPbufs(const struct tcp_pcb *pcb)
{
  std::uint32_t count = 0;
  for (const struct tcp_seg *seg = pcb->ooseq; seg != nullptr; seg = seg->next) count += pbuf_clen(seg->p);
  return count;
}

std::string Bytes(std::uint32_t from, std::uint32_t count)
{
  std::string text;
  for (std::uint32_t i = from; i < from + count; ++i) text += char('a' + i % 26);
  return text;
}

class LossRecoveryTest : public NetFixture {
 protected:
  // Connection `ring` of the test (each its own port and ring); the first
  // one opens the peer's server.
  std::uint8_t Connected(std::uint8_t ring)
  {
    if (ring == 0) PeerListen(kPeerPort);
    const std::uint16_t port = std::uint16_t(kDevicePort + ring);
    const std::uint8_t id = Create(Template(PROTO_TCP, port, kPeerIp, kPeerPort, Rings[ring], kRingBytes));
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_OK);
    Pump();
    EXPECT_NE(Accepted(), nullptr);
    ZM740NET_GetSocketInt(id);  // the connect
    return id;
  }

  // Sends `payload` as the peer at `offset` bytes past the device's rcv_nxt.
  static void PeerSendsAt(std::uint8_t id, std::uint32_t offset, const std::string &payload, std::uint8_t flags = 0)
  {
    ForgedSegment segment = FromPeerOf(Pcb(id), TCP_ACK | TCP_PSH | flags, payload);
    segment.seq += offset;
    SendToDevice(segment);
    RunDeviceAlone(1);
  }

  static std::string RingText(std::uint8_t id)
  {
    std::uint32_t length = kRingBytes;
    std::string text(kRingBytes, '\0');
    EXPECT_EQ(ZM740NET_SocketRecv(id, reinterpret_cast<std::uint8_t *>(&text[0]), &length), NET_OK);
    text.resize(length);
    return text;
  }
};

// --- Early segments: kept inside the window, refused beyond it.

struct EarlyCase {
  const char *name;
  std::uint32_t offset;  // past rcv_nxt
  std::uint32_t length;  // payload bytes
  std::uint8_t flags;  // TCP_FIN or 0
  bool queuedBefore;  // a 100-byte segment at the same offset is queued first
  bool kept;  // the segment joins the queue
};

const EarlyCase kEarly[] = {
    {"inside the window", 100, 200, 0, false, true},
    {"up to the window's edge", 100, kRingBytes - 100, 0, false, true},
    {"ending one past the window", 100, kRingBytes - 99, 0, false, false},
    {"fin one past the window", 100, kRingBytes - 100, TCP_FIN, false, false},
    {"replacing a queued one, ending past the window", 100, kRingBytes - 99, 0, true, false},
    {"replacing a queued one inside the window", 100, 300, 0, true, true},
};

class EarlySegmentTest : public LossRecoveryTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlySegmentTest, QueuedOnlyInsideTheWindowAndDeliveredInOrder)
{
  const EarlyCase &c = GetParam();
  const std::uint8_t id = Connected(0);
  struct tcp_pcb *pcb = Pcb(id);
  ASSERT_EQ(pcb->rcv_wnd, kRingBytes);
  if (c.queuedBefore) {
    PeerSendsAt(id, c.offset, Bytes(c.offset, 100));
    ASSERT_EQ(QueuedBytes(pcb), 100u);
  }
  const std::uint32_t queuedBefore = QueuedBytes(pcb);
  const std::size_t sent = TheWire().sentByDevice.size();
  PeerSendsAt(id, c.offset, Bytes(c.offset, c.length), c.flags);
  EXPECT_EQ(TcpSegmentsSentSince(sent), 1u);  // the duplicate acknowledgement, kept or not
  const std::uint32_t expected = c.kept ? c.length : queuedBefore;
  EXPECT_EQ(QueuedBytes(pcb), expected);

  // The gap filled: what was kept follows in order, and the window stays whole.
  PeerSendsAt(id, 0, Bytes(0, c.offset));
  EXPECT_EQ(pcb->ooseq, nullptr);
  EXPECT_EQ(RingText(id), Bytes(0, c.offset + expected));
  EXPECT_LE(pcb->rcv_wnd, u32_t(TCP_WND));
  CheckReceiveWindows();
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlySegmentTest, ::testing::ValuesIn(kEarly), CaseName<EarlyCase>);

// The frame fuzz target's find: an in-order segment reaching past a queued
// FIN would have taken that FIN one past the window.
TEST_F(LossRecoveryTest, DataPastAQueuedFinIsRefused)
{
  const std::uint8_t id = Connected(0);
  struct tcp_pcb *pcb = Pcb(id);
  const std::uint32_t start = pcb->rcv_nxt;
  PeerSendsAt(id, 30, Bytes(30, 40));
  PeerSendsAt(id, 70, Bytes(70, 30), TCP_FIN);
  ASSERT_EQ(QueuedBytes(pcb), 71u);
  PeerSendsAt(id, 0, Bytes(0, 120));
  EXPECT_EQ(SocketInf[id].RingCount, 0u);
  EXPECT_EQ(QueuedBytes(pcb), 71u);
  PeerSendsAt(id, 0, Bytes(0, 30));
  EXPECT_EQ(pcb->rcv_nxt - start, 101u);  // the data and its FIN
  EXPECT_EQ(pcb->ooseq, nullptr);
  EXPECT_EQ(RingText(id), Bytes(0, 100));
  EndEverything();
}

// The library may widen rcv_wnd before the next segment announces it: an
// early segment past what the peer was offered is still refused, so the
// window may narrow back to the announced edge.
TEST_F(LossRecoveryTest, AnEarlySegmentPastTheAnnouncedEdgeIsRefused)
{
  const std::uint8_t id = Connected(0);
  struct tcp_pcb *pcb = Pcb(id);
  const std::uint32_t announced = pcb->rcv_ann_right_edge - pcb->rcv_nxt;
  pcb->rcv_wnd = announced + 100;  // widened, not yet announced
  PeerSendsAt(id, 100, Bytes(100, announced - 50));
  EXPECT_EQ(pcb->ooseq, nullptr);
  PeerSendsAt(id, 100, Bytes(100, announced - 100));
  EXPECT_EQ(QueuedBytes(pcb), announced - 100);
  EndEverything();
}

TEST_F(LossRecoveryTest, EarlySegmentsOfManyPeersHoldNoMoreThanTheirShareOfThePool)
{
  constexpr std::uint8_t kConnections = 4;
  std::uint8_t ids[kConnections];
  for (std::uint8_t i = 0; i < kConnections; ++i) ids[i] = Connected(i);
  // Each peer sends as many separate early segments as the window holds.
  for (std::uint8_t i = 0; i < kConnections; ++i) {
    for (std::uint32_t offset = 20; offset + 10 <= kRingBytes; offset += 40) PeerSendsAt(ids[i], offset, "0123456789");
  }
  std::uint32_t held = 0;
  for (std::uint8_t id : ids) {
    EXPECT_LE(QueuedPbufs(Pcb(id)), u32_t(TCP_OOSEQ_MAX_PBUFS));
    held += QueuedPbufs(Pcb(id));
  }
  EXPECT_EQ(held, u32_t(ZM740_OUT_OF_ORDER_POOL_SHARE));
  // In-order data still finds buffers on every connection.
  for (std::uint8_t id : ids) {
    PeerSendsAt(id, 0, Bytes(0, 20));
    EXPECT_EQ(RingText(id).substr(0, 20), Bytes(0, 20));
  }
  EndEverything();
}

// --- Our own losses: SACK blocks that show the head lost bring it out again.

constexpr std::uint32_t kSegment = TCP_MSS;

struct SackCase {
  const char *name;
  std::uint32_t flight;  // full segments unacknowledged, the head lost
  std::vector<std::uint32_t> sacked;  // which of them (1 = the one after the head) the peer reports
  bool malformed;  // the option's length runs past the options
  bool resent;
};

const SackCase kSack[] = {
    {"three of four delivered", 4, {1, 2, 3}, false, true},
    {"two of four delivered", 4, {1, 2}, false, false},
    {"two of three delivered", 3, {1, 2}, false, true},
    {"one of three delivered", 3, {2}, false, false},
    {"one of two delivered", 2, {1}, false, true},
    {"a malformed option", 4, {1, 2, 3}, true, false},
    {"no block", 4, {}, false, false},
};

class SackRecoveryTest : public LossRecoveryTest, public ::testing::WithParamInterface<SackCase> {
 protected:
  // Segments the device sent since `from` that start at `seq`.
  static std::size_t SentAt(std::size_t from, std::uint32_t seq)
  {
    std::size_t count = 0;
    const std::vector<Frame> &sent = TheWire().sentByDevice;
    for (std::size_t i = from; i < sent.size(); ++i) {
      const Frame &frame = sent[i];
      const std::size_t tcp = SIZEOF_ETH_HDR + 4u * (frame[SIZEOF_ETH_HDR] & 0x0F);
      if (frame[SIZEOF_ETH_HDR + 9] != IP_PROTO_TCP || frame.size() < tcp + 20) continue;
      const std::uint32_t at = std::uint32_t(frame[tcp + 4]) << 24 | std::uint32_t(frame[tcp + 5]) << 16 |
                               std::uint32_t(frame[tcp + 6]) << 8 | frame[tcp + 7];
      if (at == seq) ++count;
    }
    return count;
  }

  static std::string SackOption(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &blocks, bool malformed)
  {
    std::string option = {char(1), char(1), char(5), char(2 + 8 * blocks.size() + (malformed ? 8 : 0))};
    for (const auto &block : blocks) {
      for (std::uint32_t word : {block.first, block.second}) {
        for (int shift = 24; shift >= 0; shift -= 8) option += char(word >> shift);
      }
    }
    return option;
  }
};

TEST_P(SackRecoveryTest, TheHeadGoesOutAgainAtOnceWhenTheBlocksShowItLost)
{
  const SackCase &c = GetParam();
  const std::uint8_t id = Connected(0);
  struct tcp_pcb *pcb = Pcb(id);
  // One round trip first: slow start opens the window to four segments.
  static std::uint8_t data[kSegment];
  std::uint32_t length = kSegment;
  ASSERT_EQ(ZM740NET_SocketSend(id, data, &length), NET_OK);
  Pump();
  ASSERT_GE(pcb->cwnd, 4 * kSegment);
  ASSERT_GE(pcb->mss, kSegment);

  for (std::uint32_t n = 0; n < c.flight; ++n) {  // a send takes a segment at most
    length = kSegment;
    ASSERT_EQ(ZM740NET_SocketSend(id, data, &length), NET_OK);
    RunDeviceAlone(1);  // the whole flight is lost to the peer
  }
  const std::uint32_t head = pcb->lastack;
  ASSERT_EQ(pcb->snd_nxt - head, c.flight * kSegment);

  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  for (std::uint32_t n : c.sacked) blocks.push_back({head + n * kSegment, head + (n + 1) * kSegment});
  const std::size_t before = TheWire().sentByDevice.size();
  ForgedSegment ack = FromPeerOf(pcb, TCP_ACK | TCP_PSH, "echo data");  // an acknowledgement carrying data
  ack.ack = head;
  ack.options = SackOption(blocks, c.malformed);
  SendToDevice(ack);
  RunDeviceAlone(1);
  EXPECT_EQ(SentAt(before, head), c.resent ? 1u : 0u);
  if (c.resent) {
    // Sent once: the same blocks again bring no second copy before the timer.
    SendToDevice(ack);
    RunDeviceAlone(1);
    EXPECT_EQ(SentAt(before, head), 1u);
  }
  EndEverything();
}

INSTANTIATE_TEST_SUITE_P(Cases, SackRecoveryTest, ::testing::ValuesIn(kSack), CaseName<SackCase>);

}  // namespace
