/* A socket's receive ring: storing and taking bytes with the wrap rule. */
#ifndef ZM740RING_H
#define ZM740RING_H

#include "zm740sock/zm740sock.h"

/* Whether CfgFlags asks for two block copies across the wrap. */
bool RingBlockMode();

/* TCP data: straight copies where the piece ends before the last byte, else
 * by the copy mode. The caller keeps within the free space. */
void RingStoreSegment(ZM740SocketRecord *sock, const UINT8 *data, UINT32 length);

/* UDP and raw data, byte by byte: the newest bytes win when the ring is full;
 * RingCount never exceeds RingSize and RingRead then sits on the oldest byte. */
void RingStoreDatagram(ZM740SocketRecord *sock, const UINT8 *data, UINT32 length);

/* Takes `count` unread bytes into `buf`, or drops them when `buf` is null. */
void RingTake(ZM740SocketRecord *sock, UINT8 *buf, UINT32 count);

#endif
