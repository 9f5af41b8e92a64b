/* The sample firmware: TCP 7 echo, UDP 7 echo, TCP 9 discard and TCP 19
 * source on the board's address, optionally an outgoing echo connection;
 * events are queued for UART1, one line each, and never wait for it
 * (DebugLines.h). Valid as C and C++. */
#ifndef SAMPLEFIRMWARE_H
#define SAMPLEFIRMWARE_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Largest receive ring of a TCP connection, and the default. */
#define SAMPLE_RING_MAX 5840

/* How the firmware starts: what the chip's configuration block would hold. */
typedef struct {
  UINT8 Ip[4];
  UINT8 Gateway[4];
  UINT8 Mask[4];
  UINT8 Mac[6];
  UINT8 Ping; /* 1: echo requests answered */
  UINT8 ZeroCopy; /* 1: TCP sends by reference (CFG_TCP_COPY_LOOP off) */
  UINT8 BaselineLwip; /* 1: the services on lwIP's raw API, no socket library */
  UINT8 Connect; /* 1: also connect out to ConnectAddr:ConnectPort and echo */
  UINT8 ConnectAddr[4];
  UINT16 ConnectPort;
  UINT8 KeepAlive; /* 1: keep-alive on every TCP connection, timed below */
  UINT32 RingBytes; /* ring of every accepted connection, 1 to SAMPLE_RING_MAX */
  UINT32 KeepIdleMs;
  UINT32 KeepIntervalMs;
  UINT32 KeepCount;
} SampleSettings;

/* Brings the network up and starts every service; prints the "up" line once
 * they listen. Main loop, once. */
void SampleStart(const SampleSettings *settings);
/* One pass of the main loop: the stack's work, events, serving, and the next
 * character of the queued UART1 lines (DebugLines.h) when the UART is free.
 * Nonzero when work is left for the next pass (unread or unsent data, lines
 * still queued). Main loop. */
UINT8 SamplePass(void);
/* Ends every connected TCP connection in order (FIN). Main loop. */
void SampleDisconnectAll(void);
/* Aborts every connected TCP connection with a reset. Main loop. */
void SampleResetAll(void);
/* One persistent-mode UDP send of `len` pattern bytes (byte n = n mod 251)
 * from the UDP 7 socket to addr:port; prints the result line. `len` at most
 * SamplePatternBytes(). Main loop. */
void SampleUdpSend(const UINT8 *addr, UINT16 port, UINT32 len);
/* The longest pattern SampleUdpSend sends. Anywhere. */
UINT32 SamplePatternBytes(void);
#ifdef __cplusplus
}
#endif

#endif
