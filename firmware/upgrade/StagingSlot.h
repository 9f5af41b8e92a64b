/* The staging slot an upgrade is received into, above what a merge of slots
 * lays out, and the state record the IAP boot loader reads at reset. Flash is
 * NOR: each state word goes once from erased (0xFFFFFFFF) to its mark, so a
 * power cut leaves every word either erased or marked. Past the Lib slot's
 * end and inside flash (tests/firmware/SlotsTest.cpp); stage_upgrade.py reads
 * its layout here. Valid as C and C++. */
#ifndef STAGINGSLOT_H
#define STAGINGSLOT_H

#include "BoardSupport.h"

#define STAGE_SLOT       0x00080000u
#define STAGE_SLOT_BYTES 0x00080000u

/* The slot's first sector: the state record. */
#define STAGE_STATE          STAGE_SLOT
#define STAGE_HEADER_OFFSET  0x00u /* the upgrade image's 16-byte header, as received */
#define STAGE_PENDING_OFFSET 0x10u /* STAGE_PENDING once the whole image is staged and checked */
#define STAGE_DONE_OFFSET    0x14u /* STAGE_DONE once the IAP boot loader has copied it */
#define STAGE_PENDING        0x444E4550u /* "PEND" */
#define STAGE_DONE           0x454E4F44u /* "DONE" */

/* The image's bytes from the application slot on (those below it are zero
 * and are not staged), from the second sector. */
#define STAGE_IMAGE       (STAGE_SLOT + BOARD_FLASH_SECTOR_BYTES)
#define STAGE_IMAGE_BYTES (STAGE_SLOT_BYTES - BOARD_FLASH_SECTOR_BYTES)

#endif
