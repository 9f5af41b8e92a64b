/* The network record's extension: the device's secret for its TCP initial
 * sequence numbers, drawn when the device's record is made (the chip has no
 * random source to draw it itself). It lies ISN_SECRET_RECORD_OFFSET bytes
 * after the network record's start (NetConfig.h), in the gap before the
 * services' record, and has its own marker and checksum, so a 28-byte record
 * written before it still reads alone. 24 bytes of little-endian words:
 *   word 0     marker 0x4B53335A (bytes 5A 33 53 4B)
 *   words 1-4  the 16 secret bytes, in order
 *   word 5     bitwise NOT of the 32-bit sum of words 0-4
 * Parser and writer both live here. Valid as C and C++. */
#ifndef ISNSECRETRECORD_H
#define ISNSECRETRECORD_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ISN_SECRET_RECORD_BYTES  24
#define ISN_SECRET_RECORD_OFFSET 0x20 /* from the network record's start */
#define ISN_SECRET_RECORD_MARKER 0x4B53335AUL
#define ISN_SECRET_BYTES         16

/* Reads the extension at `record` (any alignment): when its marker and
 * checksum hold, copies the secret and returns 1; else zeros `secret` and
 * returns 0 (no secret). Writes only `secret`. Anywhere. */
UINT8 IsnSecretRecordParse(const UINT8 *record, UINT8 secret[ISN_SECRET_BYTES]);

/* Writes the ISN_SECRET_RECORD_BYTES bytes of the extension holding `secret`
 * at `record` (any alignment). Anywhere. */
void IsnSecretRecordWrite(UINT8 *record, const UINT8 secret[ISN_SECRET_BYTES]);

#ifdef __cplusplus
}
#endif

#endif
