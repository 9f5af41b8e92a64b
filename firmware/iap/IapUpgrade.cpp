#include "IapUpgrade.h"

#include "BoardSupport.h"
#include "IapCheck.h"
#include "IapSay.h"
#include "IapStage.h"
#include "StagingSlot.h"

namespace {

void SayUpgrade(const IapStaged &staged)
{
  IapSay("IAP: upgrade ");
  IapSayNumber(staged.major, 10, 1);
  IapSay(".");
  IapSayNumber(staged.minor, 10, 1);
}

// Erased, programmed and read back a sector at a time; 0, or the address
// where the flash failed.
UINT32 CopyStaged(UINT32 appSlot, UINT32 bytes)
{
  for (UINT32 offset = 0; offset < bytes; offset += BOARD_FLASH_SECTOR_BYTES) {
    const UINT32 chunk = bytes - offset < BOARD_FLASH_SECTOR_BYTES ? bytes - offset : BOARD_FLASH_SECTOR_BYTES;
    if (BoardFlashErase(appSlot + offset) != 0 ||
        BoardFlashProgram(appSlot + offset, reinterpret_cast<const void *>(STAGE_IMAGE + offset), chunk) != 0)
      return appSlot + offset;
  }
  return 0;
}

}  // namespace

void IapUpgradeIfPending(UINT32 appSlot, UINT32 appSlotBytes)
{
  IapStaged staged;  // filled by the check (an initializer would call memset)
  const UINT8 found = IapCheckStage(reinterpret_cast<const UINT8 *>(STAGE_STATE),
                                    reinterpret_cast<const UINT32 *>(STAGE_IMAGE), appSlot, appSlotBytes, &staged);
  if (found == IAP_STAGE_NONE) return;
  SayUpgrade(staged);
  if (found != IAP_STAGE_GOOD) {
    IapSay(": not copied (");
    IapSay(IapStageText(&staged, found));
    IapSay(")\n");
    return;
  }
  IapSay(": copying ");
  IapSayNumber(staged.bytes, 10, 1);
  IapSay(" bytes\n");
  const UINT32 failedAt = CopyStaged(appSlot, staged.bytes);
  UINT32 sealedBytes = 0;
  SayUpgrade(staged);
  if (failedAt != 0) {
    IapSay(": the flash failed at 0x");
    IapSayNumber(failedAt, 16, 8);
    IapSay("\n");
    return;
  }
  // Marked done only once the copy checks as the staged image did.
  static const UINT32 kDone = STAGE_DONE;
  if (IapCheckSlot(reinterpret_cast<const UINT32 *>(appSlot), staged.bytes, &sealedBytes) != IAP_APP_GOOD ||
      BoardFlashProgram(STAGE_STATE + STAGE_DONE_OFFSET, &kDone, sizeof kDone) != 0) {
    IapSay(": copied, but the copy does not check\n");
    return;
  }
  IapSay(" copied\n");
}
