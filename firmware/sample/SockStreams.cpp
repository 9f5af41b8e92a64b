/* Echo sends straight from the receive ring: bytes leave the ring only once
 * the library has taken them (copying) or the peer has acknowledged them
 * (zero-copy), so a full send buffer leaves them there and the window closes;
 * and the library's own FIN after the peer's comes only once the ring is empty,
 * i.e. after the echo. */
#include "SockStreams.h"

#include "Pattern.h"
#include "zm740sock/zm740sock.h"

#include <stdint.h>

namespace {

constexpr UINT32 kListEntries = 32; /* more than lwIP's send queue holds */

UINT8 *SendBuffers; /* null: copying */
bool BufferLent[kZeroCopyBuffers];

UINT8 *SendBuffer(UINT32 b)
{
  return SendBuffers + b * kSegmentBytes;
}

UINT32 Smallest(UINT32 a, UINT32 b)
{
  return a < b ? a : b;
}

/* Queued segments are listed by the low 32 bits of their first payload byte:
 * compared the same way, and modulo 2^32, an address anywhere matches. */
UINT32 Low32(const void *p)
{
  return static_cast<UINT32>(reinterpret_cast<uintptr_t>(p));
}

/* The first payload address of every segment the library still holds for
 * the slot; false when there are more than the list takes (then nothing may
 * be taken as free). */
bool QueuedStarts(UINT8 slot, UINT32 *list, UINT32 *count)
{
  const ZM740SocketRecord *sock = &SocketInf[slot];
  if (ZM740NET_QueryUnack(sock, nullptr, 0) > kListEntries) return false;
  *count = ZM740NET_QueryUnack(sock, list, sizeof(UINT32) * kListEntries);
  return true;
}

/* Of the `handed` ring bytes from RingRead on, how many lead bytes no queued
 * segment refers to. A segment that still refers to a ring byte starts in the
 * ring at or before it (a segment lwIP split has a copied tail), so the
 * nearest segment start bounds the free lead. */
UINT32 UnreferencedRingLead(UINT8 slot, UINT32 handed)
{
  const ZM740SocketRecord &sock = SocketInf[slot];
  UINT32 list[kListEntries];
  UINT32 count;
  if (!QueuedStarts(slot, list, &count)) return 0;
  const UINT32 read = Low32(sock.RingRead) - Low32(sock.RingStart);
  UINT32 lead = handed;
  for (UINT32 i = 0; i < count; ++i) {
    const UINT32 at = list[i] - Low32(sock.RingStart);
    if (at >= sock.RingSize) continue;
    lead = Smallest(lead, (at + sock.RingSize - read) % sock.RingSize);
  }
  return lead;
}

bool PointsInto(const UINT32 *list, UINT32 count, const UINT8 *buffer)
{
  for (UINT32 i = 0; i < count; ++i) {
    if (list[i] - Low32(buffer) < kSegmentBytes) return true;
  }
  return false;
}

UINT8 *RingEnd(const ZM740SocketRecord &sock)
{
  return sock.RingStart + sock.RingSize;
}

void DropFromRing(UINT8 slot, UINT32 count)
{
  if (count != 0) ZM740NET_SocketRecv(slot, nullptr, &count);
}

bool EchoCopying(UINT8 slot)
{
  const ZM740SocketRecord &sock = SocketInf[slot];
  // At most two pieces: up to the ring's end, then from its start.
  for (int piece = 0; piece < 2; ++piece) {
    UINT8 *read;
    const UINT32 count = ZM740NET_SocketRecvLen(slot, &read);
    if (count == 0) return false;
    const UINT32 asked = Smallest(count, static_cast<UINT32>(RingEnd(sock) - read));
    UINT32 taken = asked;
    ZM740NET_SocketSend(slot, read, &taken);
    DropFromRing(slot, taken);
    if (taken < asked) return false;  // the send buffer is full: an acknowledgement frees it
  }
  return ZM740NET_SocketRecvLen(slot, nullptr) != 0;
}

bool EchoByReference(UINT8 slot, StreamState *state)
{
  const ZM740SocketRecord &sock = SocketInf[slot];
  if (state->handedOver != 0) {
    const UINT32 acknowledged = UnreferencedRingLead(slot, state->handedOver);
    DropFromRing(slot, acknowledged);
    state->handedOver -= acknowledged;
  }
  UINT8 *read;
  const UINT32 count = ZM740NET_SocketRecvLen(slot, &read);
  while (state->handedOver < count) {
    UINT8 *from = read + state->handedOver;
    if (from >= RingEnd(sock)) from -= sock.RingSize;
    UINT32 taken =
        Smallest(Smallest(count - state->handedOver, static_cast<UINT32>(RingEnd(sock) - from)), kSegmentBytes);
    ZM740NET_SocketSend(slot, from, &taken);
    if (taken == 0) break;
    state->handedOver += taken;
  }
  // All handed over, or the library refuses more: what remains waits for an
  // acknowledgement, which comes with an interrupt.
  return false;
}

/* True when the library took all that was offered: its send buffer may have
 * room for more. */
bool SourceCopying(UINT8 slot, StreamState *state)
{
  const UINT32 offered = kPatternBytes - state->stream % kPatternPeriod;
  UINT32 taken = offered;
  ZM740NET_SocketSend(slot, PatternAt(state->stream), &taken);
  state->stream += taken;
  return taken == offered;
}

int LendBuffer()
{
  for (UINT32 b = 0; b < kZeroCopyBuffers; ++b) {
    if (!BufferLent[b]) {
      BufferLent[b] = true;
      return static_cast<int>(b);
    }
  }
  return -1;
}

/* Lends buffers until none is free or the library refuses one. */
void SourceByReference(UINT8 slot, StreamState *state)
{
  // Buffers come back oldest first: a later one can be referred to only by
  // a segment that starts in it or in an older one still lent.
  UINT32 list[kListEntries];
  UINT32 count;
  if (state->lentCount != 0 && QueuedStarts(slot, list, &count)) {
    while (state->lentCount != 0 && !PointsInto(list, count, SendBuffer(state->lent[0]))) {
      BufferLent[state->lent[0]] = false;
      for (UINT32 i = 1; i < state->lentCount; ++i) state->lent[i - 1] = state->lent[i];
      --state->lentCount;
    }
  }
  while (state->lentCount < kZeroCopyBuffers) {
    const int b = LendBuffer();
    if (b < 0) return;
    PatternFill(SendBuffer(static_cast<UINT32>(b)), state->stream, kSegmentBytes);
    UINT32 taken = kSegmentBytes;
    ZM740NET_SocketSend(slot, SendBuffer(static_cast<UINT32>(b)), &taken);
    if (taken == 0) {
      BufferLent[b] = false;  // never handed over
      return;
    }
    state->stream += taken;
    state->lent[state->lentCount++] = static_cast<UINT8>(b);
  }
}

}  // namespace

void StreamsSetUp(UINT8 *sendBuffers)
{
  SendBuffers = sendBuffers;
}

bool EchoStep(UINT8 slot, StreamState *state)
{
  return SendBuffers != nullptr ? EchoByReference(slot, state) : EchoCopying(slot);
}

bool DiscardStep(UINT8 slot)
{
  DropFromRing(slot, ZM740NET_SocketRecvLen(slot, nullptr));
  return false;
}

bool SourceStep(UINT8 slot, StreamState *state)
{
  DiscardStep(slot);  // what the peer sends to the source is dropped
  if (SendBuffers == nullptr) return SourceCopying(slot, state);
  SourceByReference(slot, state);
  // Nothing more goes until an acknowledgement, which comes with an
  // interrupt, frees a buffer: claimed work would keep the main loop from
  // ever idling.
  return false;
}

void StreamEnded(StreamState *state)
{
  for (UINT32 i = 0; i < state->lentCount; ++i) BufferLent[state->lent[i]] = false;
  *state = StreamState();
}
