/* What the configuration records in flash share: little-endian words read
 * byte by byte (a caller may give any address), and a last word that is the
 * bitwise NOT of the 32-bit sum of the words before it. C++ only, inside the
 * records' parsers. */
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

/* Whether word `summed` holds the NOT of the sum of words 0 to summed - 1. */
inline bool RecordChecksumHolds(const UINT8 *record, unsigned summed)
{
  UINT32 sum = 0;
  for (unsigned index = 0; index < summed; ++index) sum += RecordWord(record, index);
  return RecordWord(record, summed) == static_cast<UINT32>(~sum);
}

#endif
