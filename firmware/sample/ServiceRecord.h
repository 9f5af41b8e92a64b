/* The sample services' settings record, beside the network record in the
 * flash's Lib slot (firmware/chip/NetConfig.h): which services run and how,
 * for a board that runs the sample other than by default. 36 bytes of
 * little-endian words:
 *   word 0  marker 0x5353335A (bytes 5A 33 53 53)
 *   word 1  flags SERVICE_RECORD_*
 *   word 2  receive ring bytes of each connection, 1 to SAMPLE_RING_MAX
 *   word 3  outgoing connection's address (bytes A.B.C.D in order)
 *   word 4  its port
 *   words 5-7  keep-alive idle ms, interval ms, count
 *   word 8  bitwise NOT of the 32-bit sum of words 0-7
 * Absent or bad: the services run as they do by default. Its place, its
 * defaults, its parser and its writer are all here. Valid as C and C++. */
#ifndef SERVICERECORD_H
#define SERVICERECORD_H

#include "SampleFirmware.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SERVICE_RECORD_BYTES  36
#define SERVICE_RECORD_OFFSET 0x40 /* from the network record's start */
#define SERVICE_RECORD_MARKER 0x5353335AUL

#define SERVICE_RECORD_NO_PING    0x01UL
#define SERVICE_RECORD_ZERO_COPY  0x02UL
#define SERVICE_RECORD_BASELINE   0x04UL /* lwIP's raw API, no socket library */
#define SERVICE_RECORD_CONNECT    0x08UL
#define SERVICE_RECORD_KEEP_ALIVE 0x10UL

/* The services' fields of *settings (Ping, ZeroCopy, BaselineLwip, Connect
 * and its address and port, KeepAlive and its times, RingBytes; not the
 * addresses or MAC) as they run without a record: ping answered, the largest
 * ring, nothing else on. Anywhere. */
void ServiceRecordDefaults(SampleSettings *settings);

/* Reads the record at `record` (any alignment). When its marker and
 * checksum hold and its ring size and port are in range, writes the
 * services' fields of *settings from it and returns 1; else writes their
 * defaults (ServiceRecordDefaults) and returns 0. Anywhere. */
UINT8 ServiceRecordParse(const UINT8 *record, SampleSettings *settings);

/* Writes the SERVICE_RECORD_BYTES bytes of the record holding the services'
 * fields of *settings at `record` (any alignment). ServiceRecordParse gives
 * them back. Anywhere. */
void ServiceRecordWrite(UINT8 *record, const SampleSettings *settings);

#ifdef __cplusplus
}
#endif

#endif
