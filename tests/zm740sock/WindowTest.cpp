// The receive window follows the ring: a peer sending a megabyte through
// rings of every size, the application reading 100 bytes a pass. Nothing
// lost, nothing stalled, nothing announced beyond the ring's free space.
#include "NetFixture.h"

#include "lwip/priv/tcp_priv.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kMegabyte = 1024 * 1024;
constexpr std::uint32_t kReadPerPass = 100;

std::uint8_t Pattern(std::uint32_t offset)
{
  return std::uint8_t(offset % 251);
}

// The peer's application: writes the pattern as fast as the device's
// window lets its segments out whole (lwIP splits a segment for a small
// window only on its persist timer, and this test's clock stands still).
struct PeerSender {
  struct tcp_pcb *pcb = nullptr;
  std::uint32_t written = 0;
  std::uint32_t total = 0;

  void Feed()
  {
    static std::uint8_t chunk[TCP_MSS];
    while (written < total) {
      const std::uint32_t queued = pcb->snd_lbb - pcb->lastack;
      const std::uint32_t usable = pcb->snd_wnd > queued ? pcb->snd_wnd - queued : 0;
      const std::uint32_t n =
          std::min({total - written, std::uint32_t(tcp_sndbuf(pcb)), usable, std::uint32_t(TCP_MSS)});
      if (n == 0) break;
      for (std::uint32_t i = 0; i < n; ++i) chunk[i] = Pattern(written + i);
      ASSERT_EQ(tcp_write(pcb, chunk, u16_t(n), TCP_WRITE_FLAG_COPY), ERR_OK);
      written += n;
    }
    tcp_output(pcb);
  }
};

class WindowTest : public NetFixture, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  std::vector<std::uint8_t> ring_;

  struct tcp_pcb *Pcb(std::uint8_t id) const { return static_cast<struct tcp_pcb *>(SocketInf[id].ConnPcb); }

  // Announced and not yet filled never exceeds the ring's free space.
  void ExpectAnnouncedWithinTheRing(std::uint8_t id)
  {
    const struct tcp_pcb *pcb = Pcb(id);
    const ZM740SocketRecord &slot = SocketInf[id];
    const std::int32_t announced = std::int32_t(pcb->rcv_ann_right_edge - pcb->rcv_nxt);
    ASSERT_LE(announced, std::int32_t(slot.RingSize - slot.RingCount))
        << "ring " << slot.RingSize << " holding " << slot.RingCount;
  }

  // Reads 100 bytes a pass until `total` bytes came, checking each byte.
  void ReceiveAll(std::uint8_t id, PeerSender &sender, bool checkAnnounced)
  {
    std::uint32_t received = 0;
    std::uint8_t out[kReadPerPass];
    for (std::uint32_t pass = 0; received < sender.total; ++pass) {
      ASSERT_LT(pass, 40 * sender.total / kReadPerPass) << "stalled after " << received << " bytes";
      sender.Feed();
      Pump();
      if (checkAnnounced) ExpectAnnouncedWithinTheRing(id);
      std::uint32_t len = kReadPerPass;
      ASSERT_EQ(ZM740NET_SocketRecv(id, out, &len), NET_OK);
      for (std::uint32_t i = 0; i < len; ++i) {
        ASSERT_EQ(out[i], Pattern(received + i)) << "byte " << received + i;
      }
      received += len;
      if (checkAnnounced) ExpectAnnouncedWithinTheRing(id);
    }
    EXPECT_EQ(SocketInf[id].RingCount, 0u);
  }
};

TEST_P(WindowTest, ClientTakesAMegabyteThroughItsRing)
{
  ring_.resize(GetParam());
  PeerListen(8000);
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000, ring_.data(), GetParam()));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  Pump();
  ASSERT_NE(Accepted(), nullptr);
  EXPECT_EQ(Accepted()->snd_wnd, GetParam());  // the SYN already carried the ring's window
  tcp_nagle_disable(Accepted());
  PeerSender sender{Accepted(), 0, kMegabyte};
  ReceiveAll(id, sender, true);

  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].IntFlags & (SINT_DISCONNECT | SINT_TIMEOUT), unsigned(SINT_DISCONNECT));
  EndPeer();
}

INSTANTIATE_TEST_SUITE_P(Rings, WindowTest, ::testing::Values(512u, 1000u, 1400u, 1500u, 2920u, 5840u));

class WindowChangeTest : public WindowTest {};

// The window lwIP announced for a large ring stays promised when the
// application swaps in a small one: a segment larger than the small ring's
// free space is stored in part, the rest waits in lwIP until the ring drains.
TEST_F(WindowChangeTest, SmallerRingTakesALargerSegmentInParts)
{
  static std::uint8_t large[TCP_WND];
  static std::uint8_t small[300];
  PeerListen(8000);
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000, large, sizeof large));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  Pump();
  ZM740NET_ModifyRecvBuf(id, small, sizeof small);
  tcp_nagle_disable(Accepted());
  PeerSender sender{Accepted(), 0, 20000};
  sender.Feed();
  Pump();
  EXPECT_EQ(SocketInf[id].RingCount, sizeof small);
  ASSERT_NE(Pcb(id)->refused_data, nullptr);
  EXPECT_EQ(Pcb(id)->refused_data->tot_len, TCP_MSS - sizeof small);
  ReceiveAll(id, sender, false);
  EndEverything();
}

// The same through a server: the accepted connection announces nothing
// until it has a ring, then the ring's window.
TEST_F(WindowChangeTest, AcceptedConnectionTakesAMegabyteOnceItHasARing)
{
  static std::uint8_t ring[1000];
  const std::uint8_t server = Create(Template(PROTO_TCP, 7000, kPeerIp, 0));
  ASSERT_EQ(ZM740NET_SocketListen(server), NET_OK);
  struct tcp_pcb *peer = tcp_new();
  ip_addr_t from, to;
  ZM740IpFromBytes(&from, kPeerIp);
  ZM740IpFromBytes(&to, kDeviceIp);
  ASSERT_EQ(tcp_bind(peer, &from, 9000), ERR_OK);
  ASSERT_EQ(tcp_connect(peer, &to, 7000, nullptr), ERR_OK);
  Pump();
  const std::uint8_t id = 1;
  ASSERT_EQ(ZM740NET_GetSocketInt(id), SINT_CONNECT);
  EXPECT_EQ(peer->snd_wnd, 0);
  ZM740NET_ModifyRecvBuf(id, ring, sizeof ring);
  Pump();
  EXPECT_EQ(peer->snd_wnd, sizeof ring);
  tcp_nagle_disable(peer);
  PeerSender sender{peer, 0, kMegabyte};
  ReceiveAll(id, sender, true);
  tcp_abort(peer);
  EndEverything();
}

// Reading an emptied ring reopens the window at once, even while Nagle's
// rule holds back a short piece of ours behind one the peer has not yet
// acknowledged (its acknowledgement is delayed: this test's clock stands).
TEST_F(WindowChangeTest, EmptiedRingIsAnnouncedWhileNagleHoldsOurData)
{
  static std::uint8_t ring[1000];
  static const std::uint8_t first[10] = {1}, second[10] = {2};
  PeerListen(8000);
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000, ring, sizeof ring));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  Pump();
  tcp_nagle_disable(Accepted());
  PeerSender sender{Accepted(), 0, sizeof ring};
  sender.Feed();
  Pump();
  ASSERT_EQ(SocketInf[id].RingCount, sizeof ring);

  UINT32 len = sizeof first;
  ASSERT_EQ(ZM740NET_SocketSend(id, first, &len), NET_OK);
  Pump();
  ASSERT_EQ(Accepted()->snd_wnd, 0) << "the first piece carries the full ring's window";
  len = sizeof second;
  ASSERT_EQ(ZM740NET_SocketSend(id, second, &len), NET_OK);
  ASSERT_NE(Pcb(id)->unsent, nullptr) << "the second piece should wait for the first one's acknowledgement";

  std::uint8_t out[sizeof ring];
  len = sizeof out;
  ASSERT_EQ(ZM740NET_SocketRecv(id, out, &len), NET_OK);
  ASSERT_EQ(len, sizeof ring);
  Pump();
  EXPECT_EQ(Accepted()->snd_wnd, sizeof ring);
  tcp_abort(Accepted());
  Pump();
  EndPeer();
}

}  // namespace
