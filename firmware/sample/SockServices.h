/* The services on the socket library (the sample firmware's normal build). */
#ifndef SAMPLE_SOCKSERVICES_H
#define SAMPLE_SOCKSERVICES_H

#include "SampleFirmware.h"

/* Library up, services listening. Main loop, once. */
void SockStart(const SampleSettings *settings);
/* One pass: the main task, socket events, serving; true when work is left. */
bool SockPass();
void SockDisconnectAll();
void SockResetAll();
void SockUdpSend(const UINT8 *addr, UINT16 port, UINT32 len);

#endif
