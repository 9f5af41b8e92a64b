/* The upgrade image's 16-byte header as upgen writes it: marker AA BB, major,
 * minor, the big-endian length and byte sum of the image from flash address
 * 0, 4 reserved. The service that receives an image and the boot loader that
 * copies it read it alike through this one header. Needs no C library (the
 * boot loader has none). Valid as C and C++. */
#ifndef UPGRADE_UPGRADEHEADER_H
#define UPGRADE_UPGRADEHEADER_H

#include "ZM740BAS.h"

#define UPGRADE_HEADER_BYTES  16u
#define UPGRADE_MARKER_FIRST  0xAAu
#define UPGRADE_MARKER_SECOND 0xBBu
#define UPGRADE_MAJOR_OFFSET  2u
#define UPGRADE_MINOR_OFFSET  3u
#define UPGRADE_LENGTH_OFFSET 4u
#define UPGRADE_SUM_OFFSET    8u

static inline UINT32 UpgradeBigEndianAt(const UINT8 *at)
{
  return ((UINT32)at[0] << 24) | ((UINT32)at[1] << 16) | ((UINT32)at[2] << 8) | (UINT32)at[3];
}

/* Nonzero when `header` starts with the marker. */
static inline int UpgradeHeaderMarked(const UINT8 *header)
{
  return header[0] == UPGRADE_MARKER_FIRST && header[1] == UPGRADE_MARKER_SECOND;
}

/* The image's length in bytes, from flash address 0. */
static inline UINT32 UpgradeHeaderLength(const UINT8 *header)
{
  return UpgradeBigEndianAt(header + UPGRADE_LENGTH_OFFSET);
}

/* The image's byte sum, modulo 2^32. */
static inline UINT32 UpgradeHeaderSum(const UINT8 *header)
{
  return UpgradeBigEndianAt(header + UPGRADE_SUM_OFFSET);
}

#endif
