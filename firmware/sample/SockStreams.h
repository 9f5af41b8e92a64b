/* The bytes of one connection of the socket-library services: echo, discard
 * and source, by copy or by reference (zero-copy). */
#ifndef SAMPLE_SOCKSTREAMS_H
#define SAMPLE_SOCKSTREAMS_H

#include "SamplePlan.h"

/* What a connection has in flight beyond what the library records. */
struct StreamState {
  UINT32 handedOver; /* zero-copy echo: ring bytes sent by reference, not yet acknowledged */
  UINT32 stream; /* source: stream offset of the next byte */
  UINT8 lent[kZeroCopyBuffers]; /* source, zero-copy: buffers with the library, oldest first */
  UINT8 lentCount;
};

/* Copying (CFG_TCP_COPY_LOOP, `sendBuffers` null) or by reference from
 * kZeroCopyBuffers buffers of kSegmentBytes at `sendBuffers` (word aligned);
 * before the first step. */
void StreamsSetUp(UINT8 *sendBuffers);
/* One step of each service for slot `slot`; true when work is left. */
bool EchoStep(UINT8 slot, StreamState *state);
bool DiscardStep(UINT8 slot);
bool SourceStep(UINT8 slot, StreamState *state);
/* The connection has ended (its block is freed): its buffers are free again. */
void StreamEnded(StreamState *state);

#endif
