/* Initial sequence numbers as ISN = M + F(local address and port, remote
 * address and port, key): M the 4 us clock, F SipHash-2-4 under a key fixed
 * at the first SYN. Each connection's numbers still rise with the clock, so a
 * reused address and port pair starts past the old one's; a peer that never
 * saw the key cannot tell one pair's numbers from another's. */
#include "ZM740NetifIsn.h"

#include "ZM740Netif.h"
#include "ZM740NetifHooks.h"
#include "zm740sock/zm740sock.h"

#include <string.h>

namespace {

constexpr UINT32 kClockTicksPerMs = 250;  // M counts 4 us steps

// Until the first SYN: the secret (zeros for none). From then on: the key.
UINT8 Key[ZM740_ISN_SECRET_BYTES];
bool KeyFixed;
UINT32 Passes;

uint64_t Rotate(uint64_t word, unsigned bits)
{
  return (word << bits) | (word >> (64 - bits));
}

uint64_t LittleEndian64(const UINT8 *bytes, UINT32 count)
{
  uint64_t word = 0;
  for (UINT32 i = 0; i < count; ++i) word |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return word;
}

void PutLittleEndian(UINT8 *bytes, uint64_t word, UINT32 count)
{
  for (UINT32 i = 0; i < count; ++i) bytes[i] = static_cast<UINT8>(word >> (8 * i));
}

struct SipState {
  uint64_t v0, v1, v2, v3;

  void Rounds(unsigned count)
  {
    while (count-- != 0) {
      v0 += v1;
      v1 = Rotate(v1, 13) ^ v0;
      v0 = Rotate(v0, 32);
      v2 += v3;
      v3 = Rotate(v3, 16) ^ v2;
      v0 += v3;
      v3 = Rotate(v3, 21) ^ v0;
      v2 += v1;
      v1 = Rotate(v1, 17) ^ v2;
      v2 = Rotate(v2, 32);
    }
  }

  void Absorb(uint64_t block)
  {
    v3 ^= block;
    Rounds(2);
    v0 ^= block;
  }
};

// The key from the secret and what differs between devices and boots. Done
// once: M then carries each pair's numbers forward from the same F.
void FixKey()
{
  UINT8 seed[1 + 6 + 4 + 4];
  memcpy(seed + 1, ZM740NetIf.hwaddr, 6);
  PutLittleEndian(seed + 7, LocalTime, 4);
  PutLittleEndian(seed + 11, Passes, 4);
  seed[0] = 0;
  const uint64_t low = ZM740NetifSipHash(Key, seed, sizeof seed);
  seed[0] = 1;
  const uint64_t high = ZM740NetifSipHash(Key, seed, sizeof seed);
  PutLittleEndian(Key, low, 8);
  PutLittleEndian(Key + 8, high, 8);
  KeyFixed = true;
}

}  // namespace

extern "C" uint64_t ZM740NetifSipHash(const UINT8 key[ZM740_ISN_SECRET_BYTES], const UINT8 *data, UINT32 length)
{
  const uint64_t k0 = LittleEndian64(key, 8);
  const uint64_t k1 = LittleEndian64(key + 8, 8);
  SipState state = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                    k1 ^ 0x7465646279746573ULL};
  const UINT32 whole = length - length % 8;
  for (UINT32 at = 0; at < whole; at += 8) state.Absorb(LittleEndian64(data + at, 8));
  // The last block: the tail's bytes, the length's low byte on top.
  state.Absorb(LittleEndian64(data + whole, length - whole) | static_cast<uint64_t>(length & 0xFF) << 56);
  state.v2 ^= 0xFF;
  state.Rounds(4);
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

extern "C" void ZM740NetifIsnNotePass(void)
{
  ++Passes;
}

extern "C" void ZM740NetifSetIsnSecret(const UINT8 key[ZM740_ISN_SECRET_BYTES])
{
  if (key != nullptr) {
    memcpy(Key, key, sizeof Key);
  } else {
    memset(Key, 0, sizeof Key);
  }
  KeyFixed = false;
}

extern "C" u32_t ZM740NetifTcpIsn(const struct ip4_addr *local, u16_t localPort, const struct ip4_addr *remote,
                                  u16_t remotePort)
{
  if (!KeyFixed) FixKey();
  // Addresses as they lie in memory (network order), ports most significant byte first.
  UINT8 pair[4 + 4 + 2 + 2];
  memcpy(pair, &local->addr, 4);
  memcpy(pair + 4, &remote->addr, 4);
  pair[8] = static_cast<UINT8>(localPort >> 8);
  pair[9] = static_cast<UINT8>(localPort);
  pair[10] = static_cast<UINT8>(remotePort >> 8);
  pair[11] = static_cast<UINT8>(remotePort);
  return LocalTime * kClockTicksPerMs + static_cast<u32_t>(ZM740NetifSipHash(Key, pair, sizeof pair));
}
