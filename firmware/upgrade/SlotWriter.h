/* Writes into the staging slot (StagingSlot.h) as an upgrade streams in: the
 * state sector erased and the header programmed first, then the image's
 * bytes from STAGE_IMAGE on, each sector erased when the writing reaches it,
 * whole words programmed, a word's first bytes carried until it is complete.
 * Nothing outside the slot is ever erased or programmed. */
#ifndef UPGRADE_SLOTWRITER_H
#define UPGRADE_SLOTWRITER_H

#include "UpgradeHeader.h"

/* Each call returns false when the flash refused an erase or a program, or
 * the write would leave the slot (a program); SlotFailure() then names which
 * and where. */

/* Erases the state sector and programs the header into it; the image's
 * writing starts over at STAGE_IMAGE. */
bool SlotBegin(const UINT8 header[UPGRADE_HEADER_BYTES]);
/* Appends `length` image bytes; an image of whole words leaves nothing
 * carried at its end. */
bool SlotWrite(const UINT8 *data, UINT32 length);
/* Programs the state record's pending mark: the boot loader copies the image. */
bool SlotMarkPending();
struct SlotFailed {
  bool erasing; /* else programming */
  UINT32 address;
};
SlotFailed SlotFailure();

#endif
