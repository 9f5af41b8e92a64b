/* The same services written directly on lwIP's raw API: the yardstick the
 * socket library's throughput is measured against. */
#ifndef SAMPLE_LWIPSERVICES_H
#define SAMPLE_LWIPSERVICES_H

#include "SampleFirmware.h"

/* Network up (through the library's initialisation with no socket, the one
 * way the interface layer is brought up) and the services listening. */
void LwipStart(const SampleSettings *settings);
/* One pass: frames into lwIP and lwIP's timers; true when work is left. */
bool LwipPass();
void LwipDisconnectAll();
void LwipResetAll();

#endif
