/* The IAP boot loader's look at the staging slot (firmware/upgrade/
 * StagingSlot.h): whether an upgrade waits to be copied, and whether it is
 * sound. Apart from the chip so that it also runs on the host. Valid as C and
 * C++. */
#ifndef IAPSTAGE_H
#define IAPSTAGE_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  IAP_STAGE_NONE = 0, /* nothing to copy: no header, no PEND mark, or DONE marked */
  IAP_STAGE_GOOD, /* pending and sound: copy it */
  IAP_STAGE_BAD_LENGTH, /* its length does not reach past the application slot's start or does not fit */
  IAP_STAGE_BAD_SUM, /* the staged bytes' sum is not the header's */
  IAP_STAGE_BAD_SEAL /* the staged application's seal does not check (IapCheckSlot) */
};

typedef struct {
  UINT8 major;
  UINT8 minor;
  UINT32 bytes; /* the staged bytes: the image from the application slot on */
  UINT8 sealResult; /* IapCheckSlot's result, IAP_STAGE_BAD_SEAL */
} IapStaged;

/* Looks at the state sector at `state` and the staged bytes at `image` for
 * an application slot at `appSlot` (the image's address of its first staged
 * byte) of `appSlotBytes`; fills *staged (zeros where the header has
 * nothing).
 * Returns one of IAP_STAGE_*. Reads only. */
UINT8 IapCheckStage(const UINT8 *state, const UINT32 *image, UINT32 appSlot, UINT32 appSlotBytes, IapStaged *staged);

/* Why IapCheckStage refused an upgrade, without a newline. */
const char *IapStageText(const IapStaged *staged, UINT8 result);

#ifdef __cplusplus
}
#endif

#endif
