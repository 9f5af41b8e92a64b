/* The services' byte stream: byte n is n mod 251, from a table in flash. */
#ifndef SAMPLE_PATTERN_H
#define SAMPLE_PATTERN_H

#include "ZM740BAS.h"

constexpr UINT32 kPatternPeriod = 251;
/* Long enough for a send of one whole send buffer from any phase. */
constexpr UINT32 kPatternBytes = 24 * kPatternPeriod;

/* The pattern from stream offset 0; kPatternBytes bytes. */
const UINT8 *PatternStart();
/* The pattern from stream offset `stream`: at least kPatternBytes - kPatternPeriod + 1 bytes. */
const UINT8 *PatternAt(UINT32 stream);
/* Writes stream bytes [stream, stream + length) to `out`. */
void PatternFill(UINT8 *out, UINT32 stream, UINT32 length);

#endif
