/* The IAP stub's check of the application slot, apart from the chip so that
 * it also runs on the host. Valid as C and C++. */
#ifndef IAPCHECK_H
#define IAPCHECK_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The seal the application carries IAP_SEAL_OFFSET bytes into its slot: a
 * marker, the image's length in bytes, and a balance word that brings the
 * sum of the image's 32-bit words to zero. */
#define IAP_SEAL_OFFSET 0x40u
#define IAP_SEAL_MARKER 0x5041335Au /* "Z3AP" */

enum {
  IAP_APP_GOOD = 0,
  IAP_APP_NO_SEAL, /* marker missing: an empty or foreign slot */
  IAP_APP_BAD_LENGTH, /* not a whole number of words between the seal and the slot's end */
  IAP_APP_BAD_SUM /* the words do not sum to zero: a damaged image */
};

/* Checks the image at `slot` (word aligned), which may take up to
 * `slotBytes`; writes its length to *imageBytes when the seal gives one.
 * Returns one of IAP_APP_*. Reads only. */
UINT8 IapCheckSlot(const UINT32 *slot, UINT32 slotBytes, UINT32 *imageBytes);

/* A line saying what IapCheckSlot found, without a newline. */
const char *IapCheckText(UINT8 result);

#ifdef __cplusplus
}
#endif

#endif
