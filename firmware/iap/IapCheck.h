/* The IAP stub's check of the application slot, apart from the chip so that
 * it also runs on the host. Valid as C and C++. */
#ifndef IAPCHECK_H
#define IAPCHECK_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The seal the application carries IAP_SEAL_OFFSET bytes into its slot: a
 * marker, the image's length in bytes, and the CRC-32C (Castagnoli,
 * reflected 0x82F63B78) of the image's bytes with that last word taken as
 * zero. Over an application of up to 256 MiB it refuses every error of up to
 * three bits and every burst of up to 32; a word sum let cancelling errors
 * and swapped words pass, and the IEEE polynomial's three-bit guarantee ends
 * at 11 KiB. */
#define IAP_SEAL_OFFSET 0x40u
#define IAP_SEAL_MARKER 0x5041335Au /* "Z3AP" */

enum {
  IAP_APP_GOOD = 0,
  IAP_APP_NO_SEAL, /* marker missing: an empty or foreign slot */
  IAP_APP_BAD_LENGTH, /* not a whole number of words between the seal and the slot's end */
  IAP_APP_BAD_CRC /* the image's CRC is not the seal's: a damaged image */
};

/* Checks the image at `slot` (word aligned), which may take up to
 * `slotBytes`; writes its length to *imageBytes when the seal gives one.
 * Returns one of IAP_APP_*. Reads only. */
UINT8 IapCheckSlot(const UINT32 *slot, UINT32 slotBytes, UINT32 *imageBytes);

/* The CRC-32C of `length` bytes at `data`, continuing from `crc` (0 to
 * begin). Reads only. */
UINT32 IapCrc32c(UINT32 crc, const UINT8 *data, UINT32 length);

/* A line saying what IapCheckSlot found, without a newline. */
const char *IapCheckText(UINT8 result);

#ifdef __cplusplus
}
#endif

#endif
