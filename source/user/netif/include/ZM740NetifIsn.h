/* TCP initial sequence numbers that a blind peer cannot guess: the 4 us clock
 * (LocalTime * 250) plus a keyed hash (SipHash-2-4) of the connection's
 * addresses and ports. The chip has no random source, so the key's strength
 * is the per-device secret written into its configuration record; at the
 * first SYN the layer mixes the secret with what differs between devices and
 * boots (the MAC address, the tick count, the main task's passes). Without a
 * secret the key is made of those alone: weaker, yet never lwIP's bare
 * counter. Valid as C and C++. */
#ifndef ZM740NETIFISN_H
#define ZM740NETIFISN_H

#include <stdint.h>
#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZM740_ISN_SECRET_BYTES 16

/* Hands the layer the device's secret (copied; null: the device has none).
 * Main loop, before the first TCP connection is opened or accepted (before
 * ZM740NET_Init is simplest): the key is fixed at the next SYN from the
 * secret, the MAC and the time. A later call re-keys the connections opened
 * after it, which may then start inside sequence numbers a peer still holds
 * for the same addresses and ports. */
void ZM740NetifSetIsnSecret(const UINT8 key[ZM740_ISN_SECRET_BYTES]);

/* SipHash-2-4 of `length` bytes at `data` under the 128-bit `key` (bytes as
 * the algorithm reads them, little-endian halves). Anywhere; no state. */
uint64_t ZM740NetifSipHash(const UINT8 key[ZM740_ISN_SECRET_BYTES], const UINT8 *data, UINT32 length);

#ifdef __cplusplus
}
#endif

#endif
