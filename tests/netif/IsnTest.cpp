// The interface layer's TCP initial sequence numbers: its SipHash-2-4 against
// the published vectors, the numbers' clock, their scatter over addresses,
// ports and secrets, the key a device without a secret still gets, and lwIP
// taking its numbers from the layer. Runs on the host and as target code.
#include "ZM740Netif.h"
#include "ZM740NetifHooks.h"
#include "ZM740NetifIsn.h"
#include "zm740sock/zm740sock.h"

#include "lwip/tcp.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

// Key 00 01 .. 0F over the message 00 01 .. length-1.
struct SipVector {
  UINT32 length;
  uint64_t hash;
};

const SipVector kSipVectors[] = {
    {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL},  {7, 0xab0200f58b01d137ULL},
    {8, 0x93f5f5799a932462ULL}, {15, 0xa129ca6149be45e5ULL},
};

TEST(IsnSipHash, GivesThePublishedVectors)
{
  UINT8 key[16], message[16];
  for (UINT8 i = 0; i < 16; ++i) key[i] = message[i] = i;
  for (const SipVector &v : kSipVectors) {
    SCOPED_TRACE(v.length);
    EXPECT_EQ(ZM740NetifSipHash(key, message, v.length), v.hash);
  }
}

struct Pair {
  UINT8 local[4];
  u16_t localPort;
  UINT8 remote[4];
  u16_t remotePort;
};

ip4_addr_t Address(const UINT8 bytes[4])
{
  ip4_addr_t address;
  IP4_ADDR(&address, bytes[0], bytes[1], bytes[2], bytes[3]);
  return address;
}

u32_t Isn(const Pair &pair)
{
  const ip4_addr_t local = Address(pair.local), remote = Address(pair.remote);
  return ZM740NetifTcpIsn(&local, pair.localPort, &remote, pair.remotePort);
}

// A peer that guesses a number from another should be no better off than a
// coin: a single change of input flips about half of the 32 bits, and a
// counter or a sum flips a few. Outside 3-29 bits a sound hash lands by
// chance once in millions of pairs (the key, and so each result, also
// depends on the main task's passes, which differ between test programs).
unsigned BitsApart(u32_t a, u32_t b)
{
  unsigned bits = 0;
  for (u32_t x = a ^ b; x != 0; x &= x - 1) ++bits;
  return bits;
}

bool Scattered(u32_t a, u32_t b)
{
  const unsigned bits = BitsApart(a, b);
  return bits >= 3 && bits <= 29;
}

const Pair kPair = {{10, 77, 0, 2}, 7, {10, 77, 0, 1}, 40000};
const UINT8 kMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
const UINT8 kSecret[16] = {0x3C, 0x91, 0x07, 0xE2, 0x5A, 0x33, 0x53, 0x4B,
                           0x00, 0xFF, 0x80, 0x01, 0x7F, 0xFE, 0x10, 0x42};

// A boot of the device: its secret (or none), MAC, and the tick count at its
// first SYN, which fixes the key.
void Boot(const UINT8 *secret, const UINT8 mac[6], UINT32 firstSynMs)
{
  memcpy(ZM740NetIf.hwaddr, mac, 6);
  ZM740NetifSetIsnSecret(secret);
  LocalTime = firstSynMs;
  Isn(kPair);
}

// The number of `pair` at `ms` on the clock.
u32_t IsnAt(const Pair &pair, UINT32 ms)
{
  LocalTime = ms;
  return Isn(pair);
}

TEST(Isn, RisesWithTheClockFromAFixedKey)
{
  Boot(kSecret, kMac, 1000);
  const u32_t first = IsnAt(kPair, 5000);
  EXPECT_EQ(IsnAt(kPair, 5004), first + 4 * 250);  // 4 us steps
  EXPECT_EQ(IsnAt(kPair, 5000), first);  // the key did not move
  EXPECT_EQ(IsnAt(kPair, 0) - IsnAt(kPair, 0xFFFFFFFFu), 250u);
}

TEST(Isn, EachPairHasItsOwnOffset)
{
  const Pair pairs[] = {
      kPair,
      {{10, 77, 0, 2}, 7, {10, 77, 0, 1}, 40001},
      {{10, 77, 0, 2}, 7, {10, 77, 0, 1}, 40002},
      {{10, 77, 0, 2}, 9, {10, 77, 0, 1}, 40000},
      {{10, 77, 0, 2}, 7, {10, 77, 0, 3}, 40000},
      {{10, 77, 0, 2}, 7, {11, 77, 0, 1}, 40000},
      {{10, 77, 0, 4}, 7, {10, 77, 0, 1}, 40000},
      {{10, 77, 0, 2}, 40000, {10, 77, 0, 1}, 7},
      {{10, 77, 0, 1}, 7, {10, 77, 0, 2}, 40000},
  };
  const unsigned count = sizeof pairs / sizeof pairs[0];
  Boot(kSecret, kMac, 1000);
  u32_t isns[count];
  for (unsigned i = 0; i < count; ++i) isns[i] = IsnAt(pairs[i], 5000);
  for (unsigned i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    for (unsigned j = i + 1; j < count; ++j) EXPECT_NE(isns[i], isns[j]);
    if (i != 0) {
      EXPECT_TRUE(Scattered(isns[0], isns[i]));
    }
  }
  // A counter per connection would step evenly with the peer's port.
  EXPECT_NE(isns[1] - isns[0], isns[2] - isns[1]);
}

TEST(Isn, TheSecretKeysTheNumbers)
{
  UINT8 secrets[5][16];
  for (auto &secret : secrets) memcpy(secret, kSecret, sizeof secret);
  secrets[1][0] ^= 0x01;
  secrets[2][15] ^= 0x80;
  memset(secrets[3], 0, 16);
  memset(secrets[4], 0xFF, 16);
  const unsigned count = sizeof secrets / sizeof secrets[0];
  u32_t isns[count];
  for (unsigned i = 0; i < count; ++i) {
    Boot(secrets[i], kMac, 1000);
    isns[i] = IsnAt(kPair, 5000);
  }
  for (unsigned i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    for (unsigned j = i + 1; j < count; ++j) EXPECT_NE(isns[i], isns[j]);
    if (i != 0) {
      EXPECT_TRUE(Scattered(isns[0], isns[i]));
    }
  }
  // The same secret, MAC and boot give the same numbers: nothing else moved them.
  Boot(kSecret, kMac, 1000);
  EXPECT_EQ(IsnAt(kPair, 5000), isns[0]);
}

TEST(Isn, WithoutASecretTheMacAndBootTimeKeyIt)
{
  const struct {
    UINT8 mac[6];
    UINT32 firstSynMs;
  } boots[] = {
      {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, 1000}, {{0x02, 0x11, 0x22, 0x33, 0x44, 0x56}, 1000},
      {{0x03, 0x11, 0x22, 0x33, 0x44, 0x55}, 1000}, {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, 1001},
      {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, 4000},
  };
  const unsigned count = sizeof boots / sizeof boots[0];
  u32_t isns[count];
  for (unsigned i = 0; i < count; ++i) {
    Boot(nullptr, boots[i].mac, boots[i].firstSynMs);
    isns[i] = IsnAt(kPair, 5000);
  }
  for (unsigned i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    for (unsigned j = i + 1; j < count; ++j) EXPECT_NE(isns[i], isns[j]);
    if (i != 0) {
      EXPECT_TRUE(Scattered(isns[0], isns[i]));
    }
  }
  Boot(nullptr, boots[0].mac, boots[0].firstSynMs);
  EXPECT_EQ(IsnAt(kPair, 5000), isns[0]);
  // Not the hash under a key of zeros either: the MAC and time made the key.
  const UINT8 zeros[16] = {};
  const UINT8 pairBytes[12] = {10, 77, 0, 2, 10, 77, 0, 1, 0, 7, 40000 >> 8, 40000 & 0xFF};
  EXPECT_NE(isns[0], 5000u * 250 + static_cast<u32_t>(ZM740NetifSipHash(zeros, pairBytes, sizeof pairBytes)));
}

TEST(Isn, LwipOpensWithTheLayersNumber)
{
  static const UINT8 ip[4] = {10, 77, 0, 2}, gateway[4] = {10, 77, 0, 1}, mask[4] = {255, 255, 255, 0};
  static const UINT8 peer[4] = {10, 77, 0, 1};
  const ZM740CfgRecord cfg = {1536, 1460, 0, 0, 0};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NETConfig = 1 | 4 << 5 | 2 << 9;
  ZM740NET_Init(ip, gateway, mask, kMac);
  ZM740NetifSetIsnSecret(kSecret);
  for (UINT32 ms : {1000u, 1001u, 777777u}) {
    SCOPED_TRACE(ms);
    LocalTime = ms;
    struct tcp_pcb *pcb = tcp_new();
    ASSERT_TRUE(pcb != nullptr);
    const ip4_addr_t remote = Address(peer);
    ASSERT_EQ(tcp_connect(pcb, &remote, 7, nullptr), ERR_OK);
    // tcp_connect leaves lastack one before the initial sequence number.
    const u32_t iss = pcb->lastack + 1;
    EXPECT_EQ(iss, ZM740NetifTcpIsn(&pcb->local_ip, pcb->local_port, &pcb->remote_ip, pcb->remote_port));
    tcp_abort(pcb);
  }
}

}  // namespace
