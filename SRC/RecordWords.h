/* What the records in the flash's Lib slot share (the chip's network record
 * and its extension, firmware/chip; the sample's services' record,
 * firmware/sample): little-endian words read and written byte by byte (a
 * caller may give any address), and a last word that is the bitwise NOT of
 * the 32-bit sum of the words before it. C++ only, inside the records'
 * parsers and the writers beside them. */
#ifndef RECORDWORDS_H
#define RECORDWORDS_H

#include "ZM740BAS.h"

/* Word `index` of the record at `record`. */
inline UINT32 RecordWord(const UINT8 *record, unsigned index)
{
  const UINT8 *bytes = record + 4 * index;
  return static_cast<UINT32>(bytes[0]) | static_cast<UINT32>(bytes[1]) << 8 | static_cast<UINT32>(bytes[2]) << 16 |
         static_cast<UINT32>(bytes[3]) << 24;
}

/* The NOT of the sum of words 0 to summed - 1: what word `summed` holds. */
inline UINT32 RecordChecksum(const UINT8 *record, unsigned summed)
{
  UINT32 sum = 0;
  for (unsigned index = 0; index < summed; ++index) sum += RecordWord(record, index);
  return static_cast<UINT32>(~sum);
}

/* Whether word `summed` holds the NOT of the sum of words 0 to summed - 1. */
inline bool RecordChecksumHolds(const UINT8 *record, unsigned summed)
{
  return RecordWord(record, summed) == RecordChecksum(record, summed);
}

/* Writes `word` as word `index` of the record at `record`. */
inline void RecordPutWord(UINT8 *record, unsigned index, UINT32 word)
{
  for (unsigned i = 0; i < 4; ++i) record[4 * index + i] = static_cast<UINT8>(word >> (8 * i));
}

#endif
