// Reads from a 100-byte ring in both copy modes, and the stores of UDP and raw data.
#include "LibraryFixture.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSize = 100;

class RingTest : public LibraryFixture {
 protected:
  std::uint8_t ring_[kSize + 8];  // the 8 bytes past the ring must stay untouched
  ZM740SocketRecord &slot_ = SocketInf[0];

  void SetUp() override
  {
    LibraryFixture::SetUp();
    std::memset(ring_, 0xEE, sizeof ring_);
    ZM740SocketRecord tmpl = Template(PROTO_UDP, 0, kPeerIp, 0, ring_, kSize);
    tmpl.State = SOCK_OPEN;
    ZM740SocketInit(&tmpl, 0);
  }
  // `count` unread bytes 1, 2, 3... starting at ring offset `from`.
  void Fill(std::uint32_t from, std::uint32_t count)
  {
    for (std::uint32_t i = 0; i < count; ++i) ring_[(from + i) % kSize] = std::uint8_t(i + 1);
    slot_.RingRead = ring_ + from;
    slot_.RingWrite = ring_ + (from + count) % kSize;
    slot_.RingCount = count;
  }
  void UseBlockMode(bool block) { ZM740Cfg.CfgFlags = block ? CFG_RING_BLOCK_COPY : 0; }
  bool PastTheRingUntouched() const
  {
    for (std::uint32_t i = kSize; i < sizeof ring_; ++i) {
      if (ring_[i] != 0xEE) return false;
    }
    return true;
  }
};

struct ReadCase {
  const char *what;
  std::uint32_t from, count, wanted;
  std::uint32_t got;
  long readAfter;  // offset of RingRead afterwards
};

// Reading 10 bytes from 90 ends at 100, which must come back as offset 0, while 89 ends at 99 and
// stays there.
const ReadCase kReads[] = {
    {"wraps and empties", 95, 10, 10, 10, 0},
    {"ends on the last byte", 90, 20, 10, 10, 0},
    {"ends one before the last", 89, 20, 10, 10, 99},
    {"three from the middle", 40, 20, 3, 3, 43},
    {"long from the middle", 10, 50, 30, 30, 40},
    {"more than there is", 30, 20, 50, 20, 0},
    {"everything in a full ring", 37, 100, 100, 100, 0},
};

TEST_F(RingTest, ReadsReturnTheBytesInOrder)
{
  for (bool block : {false, true}) {
    for (const ReadCase &c : kReads) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(block);
      UseBlockMode(block);
      Fill(c.from, c.count);
      std::uint8_t out[128] = {};
      std::uint32_t len = c.wanted;
      ASSERT_EQ(ZM740NET_SocketRecv(0, out, &len), NET_OK);
      EXPECT_EQ(len, c.got);
      for (std::uint32_t i = 0; i < c.got; ++i) ASSERT_EQ(out[i], i + 1) << i;
      EXPECT_EQ(slot_.RingRead - ring_, c.readAfter);
      EXPECT_EQ(slot_.RingCount, c.count - c.got);
      // A read that empties the ring rewinds both pointers to its start. That is why three cases
      // expect offset 0 where plain arithmetic would give 5, 50 and 37.
      if (slot_.RingCount == 0) {
        EXPECT_EQ(slot_.RingWrite, ring_);
      }
    }
  }
}

TEST_F(RingTest, DiscardAdvancesWithoutCopying)
{
  Fill(97, 10);
  std::uint32_t len = 7;
  // A null buffer discards: the read pointer goes from 97 to 104 % 100 = 4, and 3 of the 10 bytes
  // stay unread.
  EXPECT_EQ(ZM740NET_SocketRecv(0, nullptr, &len), NET_OK);
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(slot_.RingRead - ring_, 4);
  UINT8 *at = nullptr;
  EXPECT_EQ(ZM740NET_SocketRecvLen(0, &at), 3u);
  EXPECT_EQ(at, ring_ + 4);
}

TEST_F(RingTest, ReadRefusals)
{
  std::uint32_t len = 0;
  // A zero length is an argument error, whereas an empty ring is a success that reports 0 bytes.
  EXPECT_EQ(ZM740NET_SocketRecv(0, ring_, &len), NET_ERR_BAD_ARGUMENT);
  len = 5;
  EXPECT_EQ(ZM740NET_SocketRecv(0, ring_, &len), NET_OK);  // empty ring
  EXPECT_EQ(len, 0u);
  slot_.State = SOCK_FREE;
  len = 5;
  EXPECT_EQ(ZM740NET_SocketRecv(0, ring_, &len), NET_ERR_NOT_OPEN);
  EXPECT_EQ(len, 0u);
  len = 5;
  EXPECT_EQ(ZM740NET_SocketRecv(SocketNum, ring_, &len), NET_ERR_BAD_ARGUMENT);
}

// The bytes count up from `first` modulo 256. The tests hand the buffer to SocketUdpReceive and do
// not free it themselves.
struct pbuf *Datagram(std::uint32_t length, std::uint8_t first)
{
  struct pbuf *p = pbuf_alloc(PBUF_RAW, u16_t(length), PBUF_POOL);  // a chain when long
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint8_t byte = std::uint8_t(first + i);
    pbuf_take_at(p, &byte, 1, u16_t(i));
  }
  return p;
}

struct StoreCase {
  const char *what;
  std::uint32_t from, unread, arriving;
};

// In "overflows", 40 unread and 80 arriving bytes make 120: 100 are kept, and the write offset
// becomes (50 + 120) % 100 = 70.
const StoreCase kStores[] = {
    {"fits", 0, 0, 30},
    {"wraps", 90, 0, 30},
    {"fills exactly", 50, 40, 60},
    {"overflows", 50, 40, 80},
    {"longer than the ring", 20, 10, 250},
    {"longer than the ring, chained", 70, 99, 3000},
};

TEST_F(RingTest, DatagramStoresKeepTheNewestBytes)
{
  for (const StoreCase &c : kStores) {
    SCOPED_TRACE(c.what);
    Fill(c.from, c.unread);
    SocketUdpReceive(&slot_, nullptr, Datagram(c.arriving, 0), IP4_ADDR_ANY, 9);
    const std::uint32_t total = c.unread + c.arriving;
    const std::uint32_t kept = total < kSize ? total : kSize;
    ASSERT_EQ(slot_.RingCount, kept);
    // The write position moves on by the whole total, dropped bytes included, so it does not
    // depend on how many were kept.
    EXPECT_EQ(slot_.RingWrite - ring_, long((c.from + total) % kSize));
    std::uint8_t out[kSize];
    std::uint32_t len = kSize;
    ASSERT_EQ(ZM740NET_SocketRecv(0, out, &len), NET_OK);
    ASSERT_EQ(len, kept);
    // The last bytes read are the datagram's last bytes.
    const std::uint32_t tail = kept < c.arriving ? kept : c.arriving;
    // For 250 arriving bytes the tail is 100 long and starts at value 150. For "overflows" it is
    // 80 long and fills out[20..99], behind 20 older bytes.
    for (std::uint32_t i = 0; i < tail; ++i) {
      ASSERT_EQ(out[kept - tail + i], std::uint8_t(c.arriving - tail + i)) << i;
    }
    EXPECT_TRUE(PastTheRingUntouched());
  }
}

TEST_F(RingTest, DatagramWithoutRingIsDropped)
{
  // Either a null write pointer or a zero size is enough to have the datagram dropped with the
  // count unchanged.
  slot_.RingWrite = nullptr;
  struct pbuf *p = Datagram(10, 0);
  SocketUdpReceive(&slot_, nullptr, p, IP4_ADDR_ANY, 9);
  EXPECT_EQ(slot_.RingCount, 0u);
  slot_.RingWrite = ring_;
  slot_.RingSize = 0;
  SocketUdpReceive(&slot_, nullptr, Datagram(10, 0), IP4_ADDR_ANY, 9);
  EXPECT_EQ(slot_.RingCount, 0u);
}

struct Handed {
  int calls = 0;
  std::uint32_t addr = 0, length = 0;
  std::uint16_t port = 0;
  std::uint8_t first = 0, last = 0;
  UINT8 *data = nullptr;
};
Handed handed;

void Handler(ZM740SocketRecord *, UINT32 addr, UINT16 port, UINT8 *data, UINT32 length)
{
  ++handed.calls;
  // The first and last bytes are read during the call, which needs a length of at least 1. The
  // counter is raised first because the assignment replaces the whole record.
  handed = {handed.calls, addr, length, port, data[0], data[length - 1], data};
}

TEST_F(RingTest, HandlerGetsEachDatagramAtTheRingStart)
{
  handed = {};
  slot_.EventHandler = Handler;
  // The write pointer starts in the middle so that delivery at `ring_` shows the handler path
  // ignoring it and rewinding it.
  slot_.RingWrite = ring_ + 50;
  ip_addr_t sender;
  ZM740IpFromBytes(&sender, kPeerIp);
  SocketUdpReceive(&slot_, nullptr, Datagram(40, 7), &sender, 1234);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_EQ(handed.data, ring_);
  EXPECT_EQ(handed.length, 40u);
  EXPECT_EQ(handed.first, 7);
  EXPECT_EQ(handed.last, 46);
  EXPECT_EQ(handed.port, 1234);
  EXPECT_EQ(handed.addr, ip4_addr_get_u32(&sender));
  EXPECT_EQ(slot_.RingCount, 0u);
  EXPECT_EQ(slot_.RingWrite, ring_);

  SocketUdpReceive(&slot_, nullptr, Datagram(300, 0), &sender, 1234);  // longer than the ring
  EXPECT_EQ(handed.length, kSize);
  // With a handler the front of a long datagram is kept: first byte 0. Keeping the newest 100 of
  // 300 bytes, as the ring store does, would give 200 % 256 = 200.
  EXPECT_EQ(handed.first, 0);
  EXPECT_TRUE(PastTheRingUntouched());
}

TEST_F(RingTest, HandlerLengthStopsAt4096)
{
  static std::uint8_t big[5000];
  handed = {};
  slot_.RingStart = slot_.RingWrite = slot_.RingRead = big;
  // Both the ring (5000) and the datagram (4500) exceed 4096, so neither of them can be what
  // limits the length.
  slot_.RingSize = sizeof big;
  slot_.EventHandler = Handler;
  SocketUdpReceive(&slot_, nullptr, Datagram(4500, 0), IP4_ADDR_ANY, 1);
  EXPECT_EQ(handed.length, 4096u);
}

TEST_F(RingTest, ScanRaisesReceiveOnOpenSlotsWithData)
{
  Fill(0, 5);
  // Slot 1 differs from slot 0 in its state alone, so a receive bit there would mean that the scan
  // ignores the state.
  SocketInf[1] = slot_;
  SocketInf[1].State = SOCK_FREE;
  for (int pass = 0; pass < 2; ++pass) {
    ZM740NET_MainTask();
    EXPECT_EQ(ZM740NET_GetSocketInt(0), SINT_RECV);
    EXPECT_EQ(ZM740NET_GetSocketInt(1), 0);
  }
  // The copy points into this fixture's `ring_`, which does not outlive the test, while the table
  // does.
  SocketInf[1] = {};
}

TEST_F(RingTest, ModifyRecvBufDropsUnreadData)
{
  Fill(10, 20);
  std::uint8_t other[40];
  ZM740NET_ModifyRecvBuf(0, other, sizeof other);
  EXPECT_EQ(slot_.RingStart, other);
  EXPECT_EQ(slot_.RingSize, sizeof other);
  EXPECT_EQ(slot_.RingCount, 0u);
  EXPECT_EQ(slot_.RingRead, other);
  EXPECT_EQ(slot_.RingWrite, other);
  // An index of SocketNum must change nothing, so the slot keeps the buffer set before.
  ZM740NET_ModifyRecvBuf(SocketNum, ring_, kSize);
  EXPECT_EQ(slot_.RingStart, other);
}

}  // namespace
