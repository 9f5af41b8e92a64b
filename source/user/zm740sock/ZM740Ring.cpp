/*
 * Moves bytes into and out of a socket's circular buffer through RingWrite and RingRead, which
 * stay between RingStart and the last byte. Data that would run past the end is split into block
 * copies or moved byte by byte, as the configuration flag selects; datagram stores go byte by byte
 * regardless. Taking the last unread byte rewinds both cursors, so the next store has the whole
 * ring ahead of it.
 */
#include "ZM740Ring.h"

#include "lwipopts.h"

namespace {

constexpr UINT32 kShortCopy = 4;

UINT8 *LastByte(const ZM740SocketRecord *sock)
{
  return sock->RingStart + sock->RingSize - 1;
}

UINT32 BytesToEnd(const ZM740SocketRecord *sock, const UINT8 *at)
{
  return static_cast<UINT32>(LastByte(sock) - at) + 1;
}

// `count` never exceeds the ring's size.
UINT8 *Advance(const ZM740SocketRecord *sock, UINT8 *at, UINT32 count)
{
  // One subtraction is enough because of that limit: in a ring of 8, offset 6 plus 5 gives 11,
  // which wraps to 3.
  const UINT32 offset = static_cast<UINT32>(at - sock->RingStart) + count;
  return sock->RingStart + (offset >= sock->RingSize ? offset - sock->RingSize : offset);
}

void CopyShortOrBlock(UINT8 *dst, const UINT8 *src, UINT32 count)
{
  if (count <= kShortCopy) {
    MemShortCopy(dst, src, static_cast<UINT16>(count));
  } else {
    MEMCPY(dst, src, count);
  }
}

UINT8 *StoreBytes(const ZM740SocketRecord *sock, UINT8 *at, const UINT8 *data, UINT32 length)
{
  for (UINT32 i = 0; i < length; ++i) {
    *at = data[i];
    at = at == LastByte(sock) ? sock->RingStart : at + 1;
  }
  return at;
}

UINT8 *StoreBlocks(const ZM740SocketRecord *sock, UINT8 *at, const UINT8 *data, UINT32 length)
{
  while (length != 0) {
    // With size 8, offset 6 and length 5, the first piece is 2 bytes and the second is 3, from the
    // start.
    const UINT32 piece = length < BytesToEnd(sock, at) ? length : BytesToEnd(sock, at);
    MEMCPY(at, data, piece);
    at = Advance(sock, at, piece);
    data += piece;
    length -= piece;
  }
  return at;
}

}  // namespace

bool RingBlockMode()
{
  return (ZM740Cfg.CfgFlags & CFG_RING_BLOCK_COPY) != 0;
}

extern "C" void MemShortCopy(UINT8 *dst, const UINT8 *src, UINT16 count)
{
  for (UINT16 i = 0; i < count; ++i) dst[i] = src[i];
}

void RingStoreSegment(ZM740SocketRecord *sock, const UINT8 *data, UINT32 length)
{
  // Equality is allowed because the cursor then rests on the last byte, still inside the ring; one
  // byte more has to wrap. RingCount is left unchanged here.
  if (sock->RingWrite + length <= LastByte(sock)) {
    CopyShortOrBlock(sock->RingWrite, data, length);
    sock->RingWrite += length;
  } else if (RingBlockMode()) {
    sock->RingWrite = StoreBlocks(sock, sock->RingWrite, data, length);
  } else {
    sock->RingWrite = StoreBytes(sock, sock->RingWrite, data, length);
  }
}

void RingStoreDatagram(ZM740SocketRecord *sock, const UINT8 *data, UINT32 length)
{
  sock->RingWrite = StoreBytes(sock, sock->RingWrite, data, length);
  const UINT32 room = sock->RingSize - sock->RingCount;
  // An exact fit takes the other branch too: the ring is full and its oldest byte is the one at
  // RingWrite.
  if (length < room) {
    sock->RingCount += length;
  } else {
    // Unread bytes were overwritten: the ring now holds its newest RingSize bytes.
    sock->RingCount = sock->RingSize;
    sock->RingRead = sock->RingWrite;
  }
}

void RingTake(ZM740SocketRecord *sock, UINT8 *buf, UINT32 count)
{
  if (buf == nullptr) {
    sock->RingRead = Advance(sock, sock->RingRead, count);  // dropped: nothing to copy
  } else if (sock->RingRead + count < LastByte(sock) && count > kShortCopy) {
    MEMCPY(buf, sock->RingRead, count);
    sock->RingRead += count;
  } else if (RingBlockMode()) {
    const UINT32 first = count < BytesToEnd(sock, sock->RingRead) ? count : BytesToEnd(sock, sock->RingRead);
    CopyShortOrBlock(buf, sock->RingRead, first);
    sock->RingRead = Advance(sock, sock->RingRead, first);
    CopyShortOrBlock(buf + first, sock->RingRead, count - first);
    sock->RingRead += count - first;
  } else {
    for (UINT32 i = 0; i < count; ++i) {
      buf[i] = *sock->RingRead;
      sock->RingRead = sock->RingRead == LastByte(sock) ? sock->RingStart : sock->RingRead + 1;
    }
  }
  // Needs count to be no larger than RingCount, or the unsigned subtraction wraps.
  sock->RingCount -= count;
  if (sock->RingCount == 0) {
    sock->RingRead = sock->RingStart;
    sock->RingWrite = sock->RingStart;
  }
}
