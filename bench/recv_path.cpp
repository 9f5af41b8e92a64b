// The socket library's TCP receive path under load, for an instruction count:
// the wire double's peer sends a pattern in full segments to a connected slot
// with a 5840-byte ring; the application reads it with ZM740NET_SocketRecv in
// block copy mode, 2048 bytes a call, so stores and reads cross the ring's
// wrap. Every byte is checked; the pools must end where they began.
//
// Usage: recv_path [bytes]   (default 8 MiB)
#include "NetFixture.h"

#include "lwip/priv/tcp_priv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kRingSize = 4 * TCP_MSS;
constexpr std::uint32_t kReadSize = 2048;
std::uint32_t BytesToSend = 8 * 1024 * 1024;

std::uint8_t Pattern(std::uint32_t offset)
{
  return std::uint8_t(offset % 251);
}

// The peer's application: whole segments only, as many as the device's window takes.
struct PeerSender {
  struct tcp_pcb *pcb;
  std::uint32_t written;

  void Feed()
  {
    static std::uint8_t segment[TCP_MSS];
    for (;;) {
      const std::uint32_t queued = pcb->snd_lbb - pcb->lastack;
      const std::uint32_t usable = pcb->snd_wnd > queued ? pcb->snd_wnd - queued : 0;
      const std::uint32_t n = std::min(BytesToSend - written, std::uint32_t(TCP_MSS));
      if (n == 0 || n > usable || n > tcp_sndbuf(pcb)) break;
      for (std::uint32_t i = 0; i < n; ++i) segment[i] = Pattern(written + i);
      ASSERT_EQ(tcp_write(pcb, segment, u16_t(n), TCP_WRITE_FLAG_COPY), ERR_OK);
      written += n;
    }
    tcp_output(pcb);
  }
};

class RecvPath : public NetFixture {
 protected:
  void SetUp() override { Start(kEightSockets, CFG_RING_BLOCK_COPY); }

  // The measured phase, kept out of line so callgrind can switch on its name.
  __attribute__((noinline)) std::uint32_t Transfer(std::uint8_t id, PeerSender &sender)
  {
    std::uint32_t received = 0;
    static std::uint8_t out[kReadSize];
    for (std::uint32_t pass = 0; received < BytesToSend; ++pass) {
      if (pass > 4 * (BytesToSend / kReadSize + 1)) {
        ADD_FAILURE() << "stalled after " << received << " bytes";
        break;
      }
      sender.Feed();
      Pump();
      std::uint32_t len = kReadSize;
      if (ZM740NET_SocketRecv(id, out, &len) != NET_OK) {
        ADD_FAILURE() << "read refused after " << received << " bytes";
        break;
      }
      for (std::uint32_t i = 0; i < len; ++i) {
        if (out[i] != Pattern(received + i)) {
          ADD_FAILURE() << "byte " << received + i << " is " << int(out[i]) << ", sent " << int(Pattern(received + i));
          return received;
        }
      }
      received += len;
    }
    return received;
  }
};

TEST_F(RecvPath, PeerSendsThroughTheRing)
{
  static std::uint8_t ring[kRingSize];
  PeerListen(8000);
  const std::uint8_t id = Create(Template(PROTO_TCP, 7000, kPeerIp, 8000, ring, sizeof ring));
  ASSERT_EQ(ZM740NET_SocketConnect(id), NET_OK);
  Pump();
  ASSERT_NE(Accepted(), nullptr);
  tcp_nagle_disable(Accepted());
  PeerSender sender{Accepted(), 0};
  const std::uint32_t received = Transfer(id, sender);
  EXPECT_EQ(received, BytesToSend);
  EXPECT_EQ(SocketInf[id].RingCount, 0u);
  std::printf("received %u bytes in block mode\n", unsigned(received));

  tcp_close(Accepted());
  Pump();
  EXPECT_EQ(SocketInf[id].IntFlags & (SINT_DISCONNECT | SINT_TIMEOUT), unsigned(SINT_DISCONNECT));
  EndPeer();
}

}  // namespace

int main(int argc, char **argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) BytesToSend = std::uint32_t(std::strtoul(argv[1], nullptr, 0));
  return RUN_ALL_TESTS();
}
